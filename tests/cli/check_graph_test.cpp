// Cycles and evaluation counts over the rule graph, without running a consultation.
#include "cli/check_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/check_reader.h"
#include "cli/check_rule_set.h"
#include "platform/cp866.h"

namespace vur::cli {
namespace {

std::string rule(const std::string& kind, const std::string& conclusion, const std::string& p1,
                 const std::string& p2 = "empty") {
  return "vur(\"" + kind + "\",\"r\",\"" + conclusion + "\",\"pos\",\"" + p1 + "\",\"" +
         (p2 == "empty" ? "empty" : "pos") + "\",\"" + p2 + "\",1)\n";
}

std::string node(int i) {
  return "n" + std::to_string(i);
}

// A hypothesis n0, rungs n(i) = AND of n(i+1) with itself, a terminal node at the bottom.
std::string ladder(int rungs, int hypothesis_records = 1) {
  std::string text;
  for (int i = 0; i < hypothesis_records; ++i) text += "hypotesis_node(\"n0\")\n";
  for (int i = 0; i < rungs; ++i) text += rule("a", node(i), node(i + 1), node(i + 1));
  text += "terminal_node(\"" + node(rungs) + "\")\n";
  return text;
}

std::vector<std::string> blowups(const std::string& text, std::uint64_t limit) {
  const ReadRuleSet read = read_rule_set(text);
  FindingList out;
  find_evaluation_blowups(read.model, out, limit);
  std::vector<std::string> lines;
  for (const Finding& f : out)
    lines.push_back(std::to_string(f.line) + ": " + cp866::to_utf8(f.text));
  return lines;
}

// rungs: the nodes where the count first went over the limit, when they are not the node itself.
std::string evaluated(const std::string& name, const std::string& count,
                      const std::string& rungs = "", const std::string& limit = "") {
  std::string text = "узел \"" + name + "\" вычисляется за консультацию " + count +
                     " раз (узел вычисляется заново при каждом использовании";
  if (!rungs.empty()) text += "; больше " + limit + " раз впервые: " + rungs;
  return text + ")";
}

TEST(EvaluationCount, CountsPathsFromEachHypothesisRecordAndNamesTheDeepestNode) {
  EXPECT_EQ(blowups(ladder(3), 8), std::vector<std::string>{});
  // Only the bottom is named: every rung above it is counted less.
  EXPECT_EQ(blowups(ladder(3), 7), std::vector<std::string>{"4: " + evaluated("n3", "8")});
  // Each hypothesis record is one more evaluation from the top.
  EXPECT_EQ(blowups(ladder(3, 2), 8), std::vector<std::string>{"5: " + evaluated("n3", "16")});
  // Two ways down to one node: a diamond, no ladder.
  const std::string diamond = "hypotesis_node(\"h\")\n" + rule("s", "h", "a") +
                              rule("s", "h", "b") + rule("s", "a", "c") + rule("o", "b", "c", "d") +
                              "terminal_node(\"c\")\nterminal_node(\"d\")\n";
  EXPECT_EQ(blowups(diamond, 1), std::vector<std::string>{"4: " + evaluated("c", "2")});
  // Counts stop at the largest number instead of wrapping round; the rung where the count first
  // went over the limit is named with its count.
  EXPECT_EQ(blowups(ladder(70), kEvaluationLimit),
            std::vector<std::string>{"71: " + evaluated("n70", "больше 18446744073709551615",
                                                        "\"n14\" 16384", "10000")});
}

TEST(EvaluationCount, NamesEveryRungWhereTheCountFirstGoesOver) {
  // Below the limit of 7: n3 (8) is the first rung over it on the ladder, the leaf n5 (32) is
  // where it ends.
  EXPECT_EQ(blowups(ladder(5), 7),
            std::vector<std::string>{"6: " + evaluated("n5", "32", "\"n3\" 8", "7")});
  // Two ladders over one leaf: h1 reaches it through a over 3 uses, h2 through b, each rung first
  // over the limit on its own way down.
  std::string two = "hypotesis_node(\"h1\")\nhypotesis_node(\"h2\")\n" + rule("a", "h1", "a", "a") +
                    rule("a", "a", "p", "p") + rule("a", "h2", "b", "b") +
                    rule("a", "b", "q", "q") + rule("a", "p", "leaf", "leaf") +
                    rule("a", "q", "leaf", "leaf") + "terminal_node(\"leaf\")\n";
  EXPECT_EQ(blowups(two, 3),
            std::vector<std::string>{"7: " + evaluated("leaf", "16", "\"p\" 4, \"q\" 4", "3")});
}

TEST(Cycles, NamedOnceInRuleOrderAtTheRuleThatClosesThem) {
  const std::string text = "hypotesis_node(\"h\")\n" + rule("s", "h", "a") +
                           rule("a", "a", "b", "t") + rule("s", "b", "a") + rule("s", "c", "c") +
                           "terminal_node(\"t\")\n";
  std::vector<std::string> lines;
  for (const Finding& f : check_rule_text(text))
    lines.push_back(std::to_string(f.line) + ": " + cp866::to_utf8(f.text));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "4: правила образуют цикл: \"a\" -> \"b\" -> \"a\"",
                       "5: правила образуют цикл: \"c\" -> \"c\"",
                   }));
}

// A node's rules are looked at in the order of the file, whatever their kinds: the OR rule comes
// first here, so its premise's cycle is the one named (the simple rule's shares the node h).
TEST(Cycles, ANodesRulesOfMixedKindsInFileOrder) {
  const std::string text = "hypotesis_node(\"h\")\n" + rule("o", "h", "x", "y") +
                           rule("s", "h", "z") + rule("s", "x", "h") + rule("s", "z", "h") +
                           "terminal_node(\"y\")\n";
  std::vector<std::string> lines;
  for (const Finding& f : check_rule_text(text))
    if (f.text.starts_with("правила"_cp))
      lines.push_back(std::to_string(f.line) + ": " + cp866::to_utf8(f.text));
  EXPECT_EQ(lines, std::vector<std::string>{"4: правила образуют цикл: \"h\" -> \"x\" -> \"h\""});
}

// The search keeps its path in memory of its own: a chain this long would overflow the stack of
// a recursive one.
TEST(Cycles, LongChainsNeedNoDeepStack) {
  constexpr int kLength = 100'000;
  std::string text = "hypotesis_node(\"n0\")\n";
  for (int i = 0; i < kLength; ++i) text += rule("s", node(i), node(i + 1));
  text += "terminal_node(\"" + node(kLength) + "\")\n";
  EXPECT_TRUE(check_rule_text(text).empty());

  text += rule("s", node(kLength), node(0));
  const Findings findings = check_rule_text(text);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].line, kLength + 3);
  const std::string cycle = cp866::to_utf8(findings[0].text);
  EXPECT_TRUE(cycle.starts_with("правила образуют цикл: \"n0\" -> \"n1\" -> "))
      << cycle.substr(0, 80);
  EXPECT_TRUE(cycle.ends_with("-> \"n100000\" -> \"n0\""));
}

// The order in which cycles are looked for: by the line that first names a node, then by where
// on that line, whatever the ids the index gave (a terminal node gets its id after every rule's
// nodes).
TEST(RuleSetModel, NodesInTheOrderTheFileFirstNamesThem) {
  const ReadRuleSet read = read_rule_set("terminal_node(\"t\")\n" + rule("a", "c", "q", "p") +
                                         rule("s", "d", "c") + rule("s", "e", "t"));
  std::vector<std::string> names;
  for (NodeId n : read.model.in_file_order()) names.emplace_back(read.model.text(n));
  EXPECT_EQ(names, (std::vector<std::string>{"t", "c", "q", "p", "d", "e"}));
}

}  // namespace
}  // namespace vur::cli
