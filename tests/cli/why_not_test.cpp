// vurshell consult --why-not: one small rule set per reason a rule gives no value or 0, with the
// whole explanation compared; the JSON form of one; and the node names it accepts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/consult_command.h"
#include "support/files.h"

namespace vur::cli {
namespace {

// The lines of a rule file, UTF-8 here, written in CP866 with CR LF.
std::string rules(const std::vector<std::string>& lines) {
  // Each line is converted by itself and closed with CR LF, the last one too, so the results of
  // two calls can be joined into one rule file.
  std::string text;
  for (const std::string& line : lines) text += test::cp(line) + "\r\n";
  return text;
}

struct ConsultRun {
  int status;
  std::string out;
  std::string err;
};

// Each call gets a fresh temporary folder, so no file passes from one rule set to the next.
// rule_text is written as it comes and must already be in CP866; typed is read in the order the
// questions come.
ConsultRun consult(const std::string& rule_text, std::vector<std::string> flags,
                   const std::string& typed) {
  test::TempDir dir;
  dir.write("kb.rul", rule_text);
  std::vector<std::string> args = {"kb.rul"};
  args.insert(args.end(), flags.begin(), flags.end());
  std::istringstream in(typed);
  std::ostringstream out, err;
  const int status = run_consult(args, in, out, err);
  return {status, out.str(), err.str()};
}

// The output after the results: the explanation.
std::string explanation(const std::string& out) {
  // The first empty line parts the results from the explanation, and gap + 2 skips both line ends.
  // Without one the function returns an empty string, so a comparison with an expected text fails
  // instead of running against the results.
  const std::size_t gap = out.find("\n\n");
  return gap == std::string::npos ? "" : out.substr(gap + 2);
}

// Every case runs a whole consultation and compares the explanation in full, so indentation and
// the order of the lines are part of what is checked. The explanation of a premise lies four
// spaces deeper than that of the node it belongs to.
TEST(WhyNot, EachReasonARuleGivesNoValueOrZero) {
  // node is what --why-not asks about and may be other than the hypothesis, as m is in the cycle.
  // typed follows the order of the questions: да counts as 1, and a node that a rule names twice
  // is asked once, as u is in the non-reversible rules.
  struct Case {
    const char* reason;
    std::vector<std::string> rules;
    std::string node;
    std::string typed;
    std::string expected;
  };
  // Rules are numbered by their vur lines alone, so the third line of the first set is rule 1. The
  // numbers do not fix the order shown: expression rule 4 stands before rule 3 of the unknown
  // kind. In the OR row 0.3 rounds to 0, while -0.7 is negated to 0.7 and rounds to 1; the lesser
  // is 0, so the rule gives 0. In the last row -0.4, 0 and 0.6 combine to (0.6 - 0.4) / (1 - 0.4)
  // = 0.3333.
  const Case cases[] = {
      {"a premise without a value, down to a node that nothing concludes",
       {R"(hypotesis_node("болезнь"))", R"(terminal_node("жар"))",
        R"(vur("s","д","болезнь","pos","воспаление","empty","empty",0.9))",
        R"(vur("a","д","воспаление","pos","жар","pos","инфекция",0.8))",
        R"(vur("s","д","инфекция","pos","посев","empty","empty",1))"},
       "болезнь",
       "да\n",
       "болезнь: нет заключения\n"
       "  ни одно правило не дало значения\n"
       "  правило 1: «воспаление» → «болезнь», К.О. 0.9: нет значения\n"
       "    у посылки «воспаление» нет значения\n"
       "    воспаление: нет значения\n"
       "      ни одно правило не дало значения\n"
       "      правило 2: «жар» И «инфекция» → «воспаление», К.О. 0.8: нет значения\n"
       "        у посылки 2 «инфекция» нет значения\n"
       "        инфекция: нет значения\n"
       "          ни одно правило не дало значения\n"
       "          правило 3: «посев» → «инфекция», К.О. 1: нет значения\n"
       "            у посылки «посев» нет значения\n"
       "            посев: нет значения\n"
       "              не факт, и ни одно правило его не выводит\n"},
      {"the first premise of an AND rule without a value: the second is not asked",
       {R"(hypotesis_node("h"))", R"(terminal_node("t"))",
        R"(vur("a","д","h","pos","m","pos","t",0.8))"},
       "h",
       "",
       "h: нет заключения\n"
       "  ни одно правило не дало значения\n"
       "  правило 1: «m» И «t» → «h», К.О. 0.8: нет значения\n"
       "    у посылки 1 «m» нет значения, посылка 2 не вычислялась\n"
       "    m: нет значения\n"
       "      не факт, и ни одно правило его не выводит\n"},
      {"OR premises that round to 0, a negated one with its sign",
       {R"(hypotesis_node("h"))", R"(terminal_node("a"))", R"(terminal_node("b"))",
        R"(vur("o","д","h","pos","a","neg","b",1))"},
       "h",
       "0.3\n-0.7\n",
       "h: 0\n"
       "  правило 1: «a» ИЛИ НЕ «b» → «h», К.О. 1: дает 0\n"
       "    значения посылок со знаком 0.3 и 0.7 округляются до 0 и 1, меньшее 0: правило дает "
       "0\n"},
      {"non-reversible rules cut to 0: a negative premise, a false expression",
       {R"(hypotesis_node("h"))", R"(terminal_node("t"))", R"(terminal_node("u"))",
        R"(vur("s","н","h","pos","t","empty","empty",0.8))",
        R"(vur("a","n","h","pos","u","pos","u",0.5))",
        R"(vur("f","n","h","pos","x > 1","empty","empty",0.5))"},
       "h",
       "-0.5\n-1\n0\n",
       "h: 0\n"
       "  значения 0, 0, 0 сочетаются в 0\n"
       "  правило 1: «t» → «h», К.О. 0.8, необратимое: дает 0\n"
       "    правило необратимое, а посылка «t» = -0.5 меньше нуля: правило дает 0\n"
       "  правило 2: «u» И «u» → «h», К.О. 0.5, необратимое: дает 0\n"
       "    значения посылок со знаком -1 и -1 округляются до -1 и -1, меньшее -1; правило "
       "необратимое, а -1 меньше нуля: правило дает 0\n"
       "  правило 3: выражение «x > 1» → «h», К.О. 0.5, необратимое: дает 0\n"
       "    выражение ложно; правило необратимое, а -1 меньше нуля: правило дает 0\n"
       "    значения переменных: x = 0\n"},
      {"expressions that fail: a division by zero inside a definition and on the right, no "
       "comparison sign",
       {R"(hypotesis_node("h"))", R"(define("доля","x / y"))",
        R"(vur("f","д","h","pos","доля > 1","empty","empty",0.5))",
        R"(vur("f","д","h","neg","z < 1 / z","empty","empty",0.5))",
        R"(vur("f","д","h","pos","x + 2","empty","empty",0.5))",
        R"~(vur("f","д","h","pos","1 < x / (y * 2)","empty","empty",0.5))~"},
       "h",
       "3\n0\nabc\n0\n",
       "h: нет заключения\n"
       "  ни одно правило не дало значения\n"
       "  правило 1: выражение «доля > 1» → «h», К.О. 0.5: нет значения\n"
       "    выражение не вычисляется: левая часть: деление на ноль\n"
       "    значения переменных: x = 3, y = 0\n"
       "  правило 2: НЕ выражение «z < 1 / z» → «h», К.О. 0.5: нет значения\n"
       "    выражение не вычисляется: правая часть: деление на ноль\n"
       "    значения переменных: z = 0, z = 0\n"
       "  правило 3: выражение «x + 2» → «h», К.О. 0.5: нет значения\n"
       "    выражение не вычисляется: в выражении нет знака сравнения\n"
       "    значения переменных: x = 3\n"
       "  правило 4: выражение «1 < x / (y * 2)» → «h», К.О. 0.5: нет значения\n"
       "    выражение не вычисляется: правая часть: деление на ноль\n"
       "    значения переменных: x = 3, y = 0\n"},
      {"a polarity or a flag outside the known values, rules the chaining never uses",
       {R"(hypotesis_node("h"))", R"(terminal_node("t"))",
        R"(vur("s","д","h","maybe","t","empty","empty",0.8))",
        R"(vur("a","x","h","pos","t","pos","t",0.8))",
        R"(vur("q","д","h","pos","t","empty","empty",0.8))",
        R"(vur("f","д","h","pos","t > 1","pos","t",0.8))"},
       "h",
       "да\n",
       "h: нет заключения\n"
       "  ни одно правило не дало значения\n"
       "  правило 1: (полярность «maybe») «t» → «h», К.О. 0.8: нет значения\n"
       "    полярность «maybe» не pos и не neg: правило не дает значения\n"
       "  правило 2: «t» И «t» → «h», К.О. 0.8, флаг «x»: нет значения\n"
       "    флаг обратимости «x» не д, r, н и не n: правило не дает значения\n"
       "  правило 4: выражение «t > 1» → «h», К.О. 0.8: не используется\n"
       "    у правила с выражением есть вторая посылка «t»: правило не используется\n"
       "  правило 3: вид «q», «t», «empty» → «h», К.О. 0.8: не используется\n"
       "    вид правила «q» не s, a, o и не f: правило не используется\n"},
      {"a cycle: the node under evaluation further up has no value inside",
       {R"(hypotesis_node("h"))", R"(vur("s","д","h","pos","m","empty","empty",0.8))",
        R"(vur("s","д","m","pos","h","empty","empty",0.8))"},
       "m",
       "",
       "m: нет значения\n"
       "  ни одно правило не дало значения\n"
       "  правило 2: «h» → «m», К.О. 0.8: нет значения\n"
       "    у посылки «h» нет значения\n"
       "    h: нет значения\n"
       "      уже вычисляется выше по цепочке (правила зависят сами от себя): здесь значения "
       "нет\n"},
      {"a hypothesis is explained at its own evaluation, not as a premise met earlier",
       {R"(hypotesis_node("G"))", R"(hypotesis_node("H"))", R"(terminal_node("t"))",
        R"(vur("s","д","G","pos","H","empty","empty",1))",
        R"(vur("s","д","H","pos","G","empty","empty",1))",
        R"(vur("s","д","H","pos","t","empty","empty",0.5))"},
       "H",
       "да\n",
       "H: 0.5\n"
       "  правило 2: «G» → «H», К.О. 1: нет значения\n"
       "    у посылки «G» нет значения\n"
       "    G: нет значения\n"
       "      ни одно правило не дало значения\n"
       "      правило 1: «H» → «G», К.О. 1: нет значения\n"
       "        у посылки «H» нет значения\n"
       "        H: нет значения\n"
       "          уже вычисляется выше по цепочке (правила зависят сами от себя): здесь значения "
       "нет\n"
       "  правило 3: «t» → «H», К.О. 0.5: дает 0.5\n"
       "    посылка «t» = 1\n"},
      {"the value it got: rule values and the answer of a terminal node combined, a premise at 0 "
       "explained, one with a value not",
       {R"(hypotesis_node("h"))", R"(terminal_node("h"))", R"(terminal_node("t"))",
        R"(terminal_node("u"))", R"(vur("s","д","h","neg","t","empty","empty",0.5))",
        R"(vur("s","д","h","pos","m","empty","empty",0.5))",
        R"(vur("s","д","m","pos","u","empty","empty",0.5))"},
       "h",
       "0.8\n0\n0.6\n",
       "h: 0.33333333333\n"
       "  ответ пользователя: 0.6\n"
       "  значения -0.4, 0, 0.6 сочетаются в 0.33333333333\n"
       "  правило 1: НЕ «t» → «h», К.О. 0.5: дает -0.4\n"
       "    посылка «t» = 0.8, с отрицанием -0.8\n"
       "  правило 2: «m» → «h», К.О. 0.5: дает 0\n"
       "    посылка «m» = 0: правило дает 0\n"
       "    m: 0\n"
       "      правило 3: «u» → «m», К.О. 0.5: дает 0\n"
       "        посылка «u» = 0: правило дает 0\n"
       "        u: 0\n"
       "          ответ пользователя: 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const ConsultRun run = consult(rules(c.rules), {"--why-not", c.node}, c.typed);
    // A node without a value is a result and not an error, so the status is the same for the cases
    // that reach no conclusion.
    EXPECT_EQ(run.status, kConsultDone) << run.err;
    EXPECT_EQ(explanation(run.out), c.expected);
  }
}

// The steps an explanation shows are those of the rule's value: the product before it is limited,
// the signed and rounded premises, the cut of a non-reversible rule, and the causes of no value,
// each beside the value the rule gave in the consultation.
TEST(WhyNot, TheStepsShownAreThoseOfTheValueTheRuleGave) {
  struct Case {
    const char* what;
    std::vector<std::string> rules;
    std::string typed;
    std::string expected;
  };
  // The limit comes last: 0.8 * 1.5 = 1.2 is cut to 1. An AND rule first applies the signs and
  // rounds, so 0.9 and the negated -0.8 both become 1, and 1 * -2 = -2 is cut to -1; a simple rule
  // does not round its 0.8. In the third row the false expression counts as -1, and the negation
  // makes it 1 before the non-reversible rule looks for a negative; 1 * 3 is then cut to 1. With
  // those two steps swapped the rule would give 0.
  const Case cases[] = {
      {"a simple rule's product above 1, limited",
       {R"(hypotesis_node("h"))", R"(terminal_node("t"))",
        R"(vur("s","д","h","pos","t","empty","empty",1.5))"},
       "0.8\n",
       "h: 1\n"
       "  правило 1: «t» → «h», К.О. 1.5: дает 1\n"
       "    посылка «t» = 0.8\n"
       "    значение 1.2 ограничено до 1\n"},
      {"an AND rule with a negated premise, its product below -1, limited",
       {R"(hypotesis_node("h"))", R"(terminal_node("a"))", R"(terminal_node("b"))",
        R"(vur("a","д","h","pos","a","neg","b",-2))"},
       "0.9\n-0.8\n",
       "h: -1\n"
       "  правило 1: «a» И НЕ «b» → «h», К.О. -2: дает -1\n"
       "    значения посылок со знаком 0.9 и 0.8 округляются до 1 и 1, меньшее 1\n"
       "    значение -2 ограничено до -1\n"},
      {"a negated expression that does not hold: the sign turns the outcome, then the limit",
       {R"(hypotesis_node("h"))", R"(vur("f","n","h","neg","x > 1","empty","empty",3))"},
       "0\n",
       "h: 1\n"
       "  правило 1: НЕ выражение «x > 1» → «h», К.О. 3, необратимое: дает 1\n"
       "    выражение ложно, с отрицанием 1\n"
       "    значения переменных: x = 0\n"
       "    значение 3 ограничено до 1\n"},
      {"a rule certainty of 0, and a second polarity the chaining does not know",
       {R"(hypotesis_node("h"))", R"(terminal_node("t"))",
        R"(vur("s","д","h","pos","t","empty","empty",0))",
        R"(vur("o","д","h","pos","t","maybe","t",0.5))"},
       "1\n",
       "h: 0\n"
       "  правило 1: «t» → «h», К.О. 0: дает 0\n"
       "    К.О. правила 0: правило дает 0\n"
       "  правило 2: «t» ИЛИ (полярность «maybe») «t» → «h», К.О. 0.5: нет значения\n"
       "    полярность «maybe» не pos и не neg: правило не дает значения\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ConsultRun run = consult(rules(c.rules), {"--why-not", "h"}, c.typed);
    EXPECT_EQ(run.status, kConsultDone) << run.err;
    EXPECT_EQ(explanation(run.out), c.expected);
  }
}

// Rule 1 has one premise with a value and one without: t is answered да, and m fails because x is
// 0 in 1 / x. The nested explanation must therefore appear for m alone.
TEST(WhyNot, TheJsonFormNestsTheExplanationOfAPremise) {
  const ConsultRun run = consult(rules({R"(hypotesis_node("h"))", R"(terminal_node("t"))",
                                        R"(vur("a","д","h","pos","t","pos","m",0.8))",
                                        R"(vur("f","д","m","pos","1 / x > 0","empty","empty",1))"}),
                                 {"--why-not", "h", "--json"}, "да\n0\n");
  ASSERT_EQ(run.status, kConsultDone) << run.err;
  const auto document = nlohmann::json::parse(run.out);
  const auto& why = document.at("why_not");
  EXPECT_EQ(why.at("node"), "h");
  // A node without a value has a JSON null here, neither 0 nor a missing key; at would throw for a
  // missing one.
  EXPECT_EQ(why.at("certainty"), nullptr);
  EXPECT_EQ(why.at("reason"), "no_rule_value");
  const auto& rule = why.at("rules").at(0);
  EXPECT_EQ(rule.at("rule"), 1);
  EXPECT_EQ(rule.at("reason"), "premise_without_value");
  EXPECT_EQ(rule.at("premises").at(0).at("certainty"), 1);
  // A premise at 1 needs no explanation; the text form nests one for a premise without a value or
  // at 0.
  EXPECT_FALSE(rule.at("premises").at(0).contains("why"));
  const auto& inner = rule.at("premises").at(1).at("why");
  EXPECT_EQ(inner.at("node"), "m");
  const auto& relational = inner.at("rules").at(0);
  EXPECT_EQ(relational.at("reason"), "relation_failed");
  // holds is null because the comparison was never made, so it is neither true nor false. side and
  // name tell which part failed, the division left of the sign. The whole object is compared, so
  // an added key fails the test.
  EXPECT_EQ(relational.at("relation"),
            nlohmann::json::parse(R"({"expression": "1 / x > 0", "holds": null,
              "variables": [{"name": "x", "value": 0}], "fault": "division_by_zero",
              "side": "left", "name": "/"})"));
}

TEST(WhyNot, TheNodeMustBeOneOfTheRuleSet) {
  // One set serves both halves: with a rule for k joined to its end, and then as it is for the
  // refused texts. It offers a hypothesis, a fact and an expression, whose text does not count as
  // a node.
  const std::string set = rules({R"(hypotesis_node("h"))", R"(terminal_node("t"))",
                                 R"(vur("s","д","h","pos","t","empty","empty",0.8))",
                                 R"(vur("f","д","h","pos","x > t","empty","empty",0.8))"});
  // A premise node never reached in the consultation is explained as such.
  const ConsultRun unreached =
      consult(set + rules({R"(vur("s","д","k","pos","t","empty","empty",1))"}), {"--why-not", "k"},
              "да\n1\n2\n");
  // k is concluded by a rule, which makes it a valid node, but no rule for h uses it, so the
  // consultation ends without evaluating it.
  EXPECT_EQ(unreached.status, kConsultDone) << unreached.err;
  EXPECT_EQ(explanation(unreached.out), "k: нет значения\n  вычисление до этого узла не дошло\n");
  // An expression's text and unknown texts are no nodes; nothing is asked then.
  for (const char* text : {"x > t", "нет такого", "H"}) {
    // H is refused although h exists, so the match depends on letter case. An answer stands ready
    // in typed, yet out stays empty: the name is checked before the first question.
    const ConsultRun run = consult(set, {"--why-not", text}, "да\n");
    EXPECT_EQ(run.status, kConsultUsageError) << text;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vurshell consult: --why-not: '" + std::string(text) +
                           "' is no node of the rule set\nTry 'vurshell consult --help'.\n");
  }
}

// Both lengths lie beyond the depth that is shown, so they must end in the same cut: 450 passes
// the limit by a little, 100000 by far.
TEST(WhyNot, AChainTooLongToShowIsCutWhereTheExplanationStops) {
  // h <- n1 <- n2 <- ... : the last node has nothing. The explanation keeps its first levels;
  // a chain of a hundred thousand is explained as quickly and as safely as a short one.
  for (int length : {450, 100000}) {
    SCOPED_TRACE(length);
    std::string text = test::cp(R"(hypotesis_node("h"))") + "\r\n" +
                       test::cp(R"(vur("s","д","h","pos","n1","empty","empty",1))") + "\r\n";
    // Rule i + 1 concludes node n<i> from the next one, so the chain ends at n450 or n100000. That
    // last node is neither a fact nor concluded, which leaves the whole chain without a value and
    // lets the typed text stay empty.
    for (int i = 1; i < length; ++i)
      text += "vur(\"s\",\"" + test::cp("д") + "\",\"n" + std::to_string(i) + "\",\"pos\",\"n" +
              std::to_string(i + 1) + "\",\"empty\",\"empty\",1)\r\n";
    const ConsultRun run = consult(text, {"--why-not", "h"}, "");
    ASSERT_EQ(run.status, kConsultDone) << run.err;
    const std::string shown = explanation(run.out);
    EXPECT_NE(shown.find("    n2: нет значения\n"), std::string::npos);
    // The space before and the colon after pick out a node's heading; a rule line would show n400
    // in quotes and not match.
    EXPECT_EQ(shown.find(" n400: "), std::string::npos);
    const std::string cut = "дальше объяснение не показывается: оно слишком велико\n";
    ASSERT_TRUE(shown.ends_with(cut)) << shown.substr(shown.size() - 300);
    // The last node shown is the cut one, indented as level 399 below h.
    const std::size_t end = shown.size() - cut.size() - std::string(4 * 399 + 2, ' ').size();
    // end - 1 is the line end of the heading itself, so the search starts one before it and finds
    // the end of the line above.
    const std::size_t start = shown.rfind('\n', end - 2) + 1;
    // The compared piece keeps its line end, since end lies after it; a cut at another depth shows
    // as a different indent and node name.
    EXPECT_EQ(shown.substr(start, end - start), std::string(4 * 399, ' ') + "n399: нет значения\n");
  }
}

}  // namespace
}  // namespace vur::cli
