// How rules combine their evidence: one small rule file per finding giving exactly its lines,
// near misses that give nothing, and large rule sets without such structure that give nothing.
#include "cli/check_evidence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "cli/check_command.h"
#include "cli/check_rule_set.h"
#include "platform/cp866.h"
#include "support/files.h"

namespace vur::cli {
namespace {

// Takes the bytes of the fixture through check_rule_bytes and words each finding with
// finding_line, so file name, line, severity and text are all compared as the user would see them.
std::vector<std::string> report(const std::string& fixture) {
  std::vector<std::string> lines;
  for (const Finding& f : check_rule_bytes(test::fixture_bytes("cli/evidence/" + fixture)))
    lines.push_back(finding_line(fixture, f));
  return lines;
}

// For rules built inside a test. The checker works on CP866 text, so the rules are converted on
// the way in and each message on the way out. A finding is shortened to "7: text", without file
// name or severity.
std::vector<std::string> findings(const std::string& utf8) {
  std::vector<std::string> lines;
  for (const Finding& f : check_rule_text(cp866::from_utf8(utf8)))
    lines.push_back(std::to_string(f.line) + ": " + cp866::to_utf8(f.text));
  return lines;
}

// The lines are the whole expected report in its order, not a selection from it.
struct FixtureCase {
  std::string fixture;
  std::vector<std::string> lines;
};

// Several fixtures expect a single line although their rules could be described in more than one
// way. That pins down which finding speaks when two would apply, as with a misspelt premise, which
// is reported once as a typo.
TEST(CheckEvidence, EachFixtureGivesExactlyItsLines) {
  const std::vector<FixtureCase> cases = {
      // In another order, and with another certainty.
      {"same_premises.rul",
       {"same_premises.rul:5: предупреждение: правило выводит \"грипп\" из тех же посылок, что и "
        "правило строки 4: их значения сочетаются, одно свидетельство учитывается дважды",
        "same_premises.rul:7: предупреждение: правило выводит \"грипп\" из тех же посылок, что и "
        "правило строки 6: их значения сочетаются, одно свидетельство учитывается дважды"}},
      // Two relational rules of one condition: the same evidence twice, and their overlap.
      {"same_condition.rul",
       {"same_condition.rul:3: предупреждение: правило выводит \"выдать кредит\" из того же "
        "условия, что и правило строки 2: их значения сочетаются, одно свидетельство "
        "учитывается дважды",
        "same_condition.rul:3: предупреждение: условие правила и условие правила строки 2 того "
        "же знака для \"выдать кредит\" выполняются оба при нагрузка < 0.4: одно свидетельство "
        "учитывается дважды"}},
      {"subsumed.rul",
       {"subsumed.rul:5: предупреждение: правило выводит \"грипп\" только тогда, когда это "
        "делает и правило строки 4 (его посылки включают посылку того): одно свидетельство "
        "учитывается дважды"}},
      {"cancelling.rul",
       {"cancelling.rul:4: предупреждение: правило выводит \"грипп\" из \"кашель\" с обратным "
        "знаком посылки, чем правило строки 3: ответ на \"кашель\" гасит сам себя и не меняет "
        "знака \"грипп\""}},
      {"unnecessary_condition.rul",
       {"unnecessary_condition.rul:5: предупреждение: правило отличается от правила строки 4 "
        "только знаком посылки \"жар\": эта посылка не влияет на \"грипп\", хватит одного "
        "правила из \"кашель\""}},
      {"repeated_paths.rul",
       {"repeated_paths.rul:1: предупреждение: ответ на \"кашель\" доходит до гипотезы "
        "\"грипп\" строки 2 путями: 2; он учитывается столько раз, как будто это разные "
        "свидетельства"}},
      {"relational_gap.rul",
       {"relational_gap.rul:3: предупреждение: условия правил строк 2 и 3 по \"нагрузка\" "
        "оставляют промежуток (0.4, 0.5]: при таких значениях \"выдать кредит\" не выводится",
        "relational_gap.rul:4: предупреждение: условие правила и условие правила строки 2 того "
        "же знака для \"выдать кредит\" выполняются оба при нагрузка < 0.3: одно свидетельство "
        "учитывается дважды"}},
      {"futile_question.rul",
       {"futile_question.rul:1: предупреждение: вопрос \"кашель\" не может изменить ни одного "
        "результата: все его использования (строки 5) гасятся правилом с обратным знаком или "
        "обращаются в 0 по пути к гипотезам"}},
      {"hypothesis_premise.rul",
       {"hypothesis_premise.rul:5: предупреждение: гипотеза \"грипп\" строки 2 служит посылкой "
        "этого правила: она вычисляется дважды, как гипотеза и как посылка"}},
      // One typo, one finding: not also an unconcluded premise, an unused fact and a look-alike.
      {"typo.rul",
       {"typo.rul:3: предупреждение: посылка \"кашeль\" строки 3 похожа на узел \"кашель\" "
        "строки 1 и отличается от него только латинскими буквами вместо русских: опечатка, "
        "правило не даёт значения"}},
  };
  // Whole vectors are compared, so a missing, an extra or a misplaced line fails. EXPECT lets the
  // remaining fixtures run after a failure.
  for (const auto& c : cases) EXPECT_EQ(report(c.fixture), c.lines) << c.fixture;
}

// Writes one rule line. The parameters put a premise before its polarity, while the file format
// has the polarity first, so the two are swapped here: rule("s", "h", "a") gives
// vur("s","д","h","pos","a","empty","empty",0.5). The certainty goes in without quotes, and the
// closing newline keeps one rule to a line, which the line numbers in the expected texts depend
// on.
std::string rule(const std::string& kind, const std::string& conclusion, const std::string& p1,
                 const std::string& pol1 = "pos", const std::string& p2 = "empty",
                 const std::string& pol2 = "empty", const std::string& cf = "0.5",
                 const std::string& reversible = "д") {
  return "vur(\"" + kind + "\",\"" + reversible + "\",\"" + conclusion + "\",\"" + pol1 + "\",\"" +
         p1 + "\",\"" + pol2 + "\",\"" + p2 + "\"," + cf + ")\n";
}

const std::string kAsked =
    "terminal_node(\"a\")\nterminal_node(\"b\")\nterminal_node(\"c\")\nhypotesis_node(\"h\")\n"
    "hypotesis_node(\"g\")\n";

// Each rule set is near one finding and gives none.
TEST(CheckEvidence, NearMissesGiveNothing) {
  // Every case uses all of "a", "b" and "c" and concludes both "h" and "g". Otherwise an unused
  // fact or a hypothesis without rules would be reported and hide what the case is about. Rules
  // such as "c" to "g" are there only for that.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"the same premises, other conclusions", rule("s", "h", "a") + rule("s", "g", "a") +
                                                   rule("s", "h", "b") + rule("s", "g", "b") +
                                                   rule("s", "g", "c")},
      {"the same premises, another reversibility",
       rule("s", "h", "a", "pos", "empty", "empty", "0.5", "д") +
           rule("s", "h", "a", "pos", "empty", "empty", "0.5", "н") + rule("s", "g", "b") +
           rule("s", "g", "c")},
      {"an OR rule holding the premise of a simple rule",
       rule("s", "h", "a") + rule("o", "h", "a", "pos", "b", "pos") + rule("s", "g", "c")},
      {"an AND rule holding the premise of a simple rule with the other polarity",
       rule("s", "h", "a", "neg") + rule("a", "h", "a", "pos", "b", "pos") + rule("s", "g", "c")},
      {"opposite polarities on two premises",
       rule("s", "h", "a", "pos") + rule("s", "h", "b", "neg") + rule("s", "g", "c")},
      {"opposite polarities in AND rules", rule("a", "h", "a", "pos", "b", "pos") +
                                               rule("a", "h", "a", "neg", "c", "pos") +
                                               rule("s", "g", "c")},
      {"one polarity apart, other certainties", rule("a", "h", "a", "pos", "b", "pos", "0.5") +
                                                    rule("a", "h", "a", "pos", "b", "neg", "0.6") +
                                                    rule("s", "g", "c")},
      {"both polarities apart", rule("a", "h", "a", "pos", "b", "pos") +
                                    rule("a", "h", "a", "neg", "b", "neg") + rule("s", "g", "c")},
      {"one premise to one hypothesis by two rules of one path, another to another hypothesis",
       rule("s", "h", "m") + rule("s", "m", "a") + rule("s", "g", "n") + rule("s", "n", "a") +
           rule("s", "h", "b") + rule("s", "g", "c")},
      {"a gap closed by a third rule",
       rule("f", "h", "x <= 0.4") + rule("f", "h", "x > 0.5", "neg") + rule("f", "h", "x > 0.4") +
           rule("s", "h", "a") + rule("s", "g", "b") + rule("s", "g", "c")},
      {"conditions that meet at one point, closed on one side",
       rule("f", "h", "x < 0.4") + rule("f", "h", "0.4 <= x") + rule("s", "h", "a") +
           rule("s", "g", "b") + rule("s", "g", "c")},
      {"conditions over other variables or for other conclusions",
       rule("f", "h", "x <= 0.4") + rule("f", "h", "y > 0.5") + rule("f", "g", "x > 0.5") +
           rule("f", "g", "x > 0.4", "neg") + rule("s", "h", "a") + rule("s", "g", "b") +
           rule("s", "h", "c")},
      {"overlapping conditions of opposite polarities",
       rule("f", "h", "x > 0.4") + rule("f", "h", "x > 0.6", "neg") + rule("s", "h", "a") +
           rule("s", "g", "b") + rule("s", "g", "c")},
      {"a question cut to 0 in one rule and used in another",
       rule("s", "h", "a", "pos", "empty", "empty", "0") + rule("s", "g", "a") +
           rule("s", "h", "b") + rule("s", "g", "c")},
  };
  // An empty report is expected, not merely the absence of the finding that the case comes near,
  // so a near miss may not set off some other finding either.
  for (const auto& [what, rules] : cases)
    EXPECT_EQ(findings(kAsked + rules), std::vector<std::string>{}) << what;
  // A pair of opposite polarities with other certainties does not cancel out: the question
  // still matters, and only the pair is named.
  EXPECT_EQ(findings(kAsked + rule("s", "h", "a", "pos", "empty", "empty", "0.5") +
                     rule("s", "h", "a", "neg", "empty", "empty", "0.7") + rule("s", "g", "b") +
                     rule("s", "g", "c")),
            std::vector<std::string>{
                "7: правило выводит \"h\" из \"a\" с обратным знаком посылки, чем правило "
                "строки 6: ответ на \"a\" гасит сам себя и не меняет знака \"h\""});
  // A hypothesis that is also asked is answered once, whatever uses it.
  EXPECT_EQ(findings("terminal_node(\"a\")\nterminal_node(\"q\")\nhypotesis_node(\"q\")\n"
                     "hypotesis_node(\"h\")\n" +
                     rule("s", "h", "q") + rule("s", "h", "a")),
            std::vector<std::string>{});
}

TEST(CheckEvidence, QuestionsCancelledOutOnEveryWayUp) {
  // The answer to "a" reaches "h" only through a pair of reversible rules of one certainty that
  // sum to 0 (and through a rule of certainty 0): it cannot change anything.
  const std::string text = kAsked + rule("s", "m", "a", "pos", "empty", "empty", "0.4") +
                           rule("s", "m", "a", "neg", "empty", "empty", "0.4") +
                           rule("s", "h", "m") + rule("s", "h", "b") + rule("s", "g", "c") +
                           rule("s", "g", "a", "pos", "empty", "empty", "0");
  EXPECT_EQ(findings(text),
            (std::vector<std::string>{
                "1: вопрос \"a\" не может изменить ни одного результата: все его использования "
                "(строки 6, 7, 11) гасятся правилом с обратным знаком или обращаются в 0 по пути "
                "к гипотезам",
                "7: правило выводит \"m\" из \"a\" с обратным знаком посылки, чем правило строки "
                "6: ответ на \"a\" гасит сам себя и не меняет знака \"m\""}));
  // The same rules with "g" named first, so that its rule of certainty 0 comes before the pair
  // among the rules of each conclusion: the uses are still named in the order of the file.
  const std::string g_first =
      kAsked + rule("s", "g", "c") + rule("s", "m", "a", "pos", "empty", "empty", "0.4") +
      rule("s", "m", "a", "neg", "empty", "empty", "0.4") + rule("s", "h", "m") +
      rule("s", "h", "b") + rule("s", "g", "a", "pos", "empty", "empty", "0");
  EXPECT_EQ(findings(g_first).front(),
            "1: вопрос \"a\" не может изменить ни одного результата: все его использования "
            "(строки 7, 8, 11) гасятся правилом с обратным знаком или обращаются в 0 по пути к "
            "гипотезам");
}

// A condition counts as simple when it compares one variable with one number by an order sign. The
// number may stand on the left, and then the sign is turned round: "3 > x" is read as x below 3.
// Equality, arithmetic, two variables or two numbers give no condition.
TEST(CheckEvidence, SimpleConditionsAreReadOnEitherSide) {
  struct Case {
    std::string expression;
    std::optional<std::string> shown;  // variable low high and closedness
  };
  // Puts a range into one string, so that a mismatch prints readably. At either end "]" means that
  // the bound belongs to the range and ")" that it does not. std::to_string writes six decimals
  // and shows an unbounded end as inf: "x <= 0.4" becomes "x -inf) 0.400000]".
  auto shown = [](const std::optional<Condition>& c) -> std::optional<std::string> {
    if (!c) return std::nullopt;
    return c->variable + " " + std::to_string(c->low) + (c->low_closed ? "]" : ")") + " " +
           std::to_string(c->high) + (c->high_closed ? "]" : ")");
  };
  const std::vector<Case> cases = {
      {"x > 1", "x 1.000000) inf)"},     {"X >= -2.5", "x -2.500000] inf)"},
      {"3 > x", "x -inf) 3.000000)"},    {" 3<= x", "x 3.000000] inf)"},
      {"x <= 0.4", "x -inf) 0.400000]"}, {"x = 1", std::nullopt},
      {"x + 1 > 2", std::nullopt},       {"x > y", std::nullopt},
      {"2 > 1", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shown(simple_condition(c.expression)), c.shown) << c.expression;
}

// A random forest of rules, every node used once below its hypothesis, every relational rule
// over a variable of its own: none of the findings of how rules combine has anything to say.
TEST(CheckEvidence, LargeRandomRuleSetsWithoutSuchStructureGiveNothing) {
  // Three fixed seeds give varied rule sets without a test that passes on one run and fails on the
  // next.
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    // Gives a number from 0 to n - 1, so n must be positive. The remainder is slightly uneven,
    // which does not matter here, and it avoids the standard distributions, whose results differ
    // between libraries.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string text;
    int next_node = 0, next_variable = 0;
    // Nodes that still need either rules or a terminal line. The loop ends when none is left.
    std::vector<std::pair<std::string, int>> open;  // node, depth
    // Hypotheses start at depth 0, and nodes made later are named "n" and a number, so a
    // hypothesis never becomes a premise.
    for (int h = 0; h < 300; ++h) {
      const std::string name = "h" + std::to_string(h);
      text += "hypotesis_node(\"" + name + "\")\n";
      open.push_back({name, 0});
    }
    // All lie within the allowed [0, 1], and 0 is left out on purpose: a rule of certainty 0 could
    // make a question futile, which is a finding.
    const char* cfs[] = {"0.1", "0.35", "0.5", "0.8", "1"};
    while (!open.empty()) {
      // A copy, not a reference: pop_back destroys the element, and fresh() adds to the same
      // vector while node and depth are still in use.
      const auto [node, depth] = open.back();
      open.pop_back();
      // A hypothesis at depth 0 always gets rules. At depths 1 to 3 a node becomes a question
      // about one time in three, and at depth 4 always, which bounds the forest: with at most 3
      // rules of 2 premises each, a hypothesis has no more than 6^4 = 1296 nodes at the lowest
      // level.
      if (depth >= 4 || (depth > 0 && pick(3) == 0)) {
        text += "terminal_node(\"" + node + "\")\n";
        continue;
      }
      const int rules = 1 + pick(3);
      for (int r = 0; r < rules; ++r) {
        // Each call makes a node that no other rule uses, and queues it one level down. This keeps
        // the rules a forest: no repeated premises, no second path to a hypothesis and no cycle.
        // Since the node is queued, it will later be either asked or concluded.
        auto fresh = [&] {
          const std::string n = "n" + std::to_string(next_node++);
          open.push_back({n, depth + 1});
          return n;
        };
        const std::string pol = pick(2) ? "pos" : "neg";
        const std::string cf = cfs[pick(5)];
        const std::string rev = pick(2) ? "д" : "н";
        switch (pick(4)) {
          case 0:
            text += rule("s", node, fresh(), pol, "empty", "empty", cf, rev);
            break;
          case 1:
            // The compiler may run the two fresh() calls in either order. Both names are new in
            // either case, so the rule keeps its shape.
            text += rule("a", node, fresh(), pol, fresh(), pick(2) ? "pos" : "neg", cf, rev);
            break;
          case 2:
            text += rule("o", node, fresh(), pol, fresh(), pick(2) ? "pos" : "neg", cf, rev);
            break;
          default:
            // A variable of its own for every condition leaves no two ranges to compare, so
            // neither a gap nor an overlap can arise. No node is queued, so this branch ends here.
            text += rule("f", node, "v" + std::to_string(next_variable++) + " > 0.5", pol, "empty",
                         "empty", cf, rev);
        }
      }
    }
    EXPECT_EQ(findings(text), std::vector<std::string>{}) << seed;
  }
}

}  // namespace
}  // namespace vur::cli
