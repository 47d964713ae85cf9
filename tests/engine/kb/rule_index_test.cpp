// The rule network by node ids: which rules each node has, of which kind, in which order, with
// which premises, and that the store's index follows its tables.
#include "engine/kb/rule_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/kb/fact_store.h"

namespace vur {
namespace {

std::string rule_text(const RuleIndex& index, const IndexedRule& r) {
  std::string text = r.premise1 == kNoNode ? "-" : index.text(r.premise1).str();
  text += " ";
  text += r.premise2 == kNoNode ? "-" : index.text(r.premise2).str();
  text += " " + r.rule->conclusion;
  return text;
}

// The rules of a kind as "premise1 premise2 conclusion" texts ("-" for no premise id).
std::vector<std::string> rules_of(const RuleIndex& index, const std::string& node,
                                  ChainedKind kind) {
  std::vector<std::string> out;
  const NodeId id = index.find(node);
  if (id == kNoNode) return out;
  for (const IndexedRule& r : index.rules(id, kind)) out.push_back(rule_text(index, r));
  return out;
}

// All rules of the node in their order of use, each with its kind's letter in front.
std::vector<std::string> all_rules_of(const RuleIndex& index, const std::string& node) {
  std::vector<std::string> out;
  for (const IndexedRule& r : index.rules(index.find(node)))
    out.push_back(std::string(1, "saof"[static_cast<int>(r.kind)]) + " " + rule_text(index, r));
  return out;
}

TEST(RuleIndex, RulesByNodeAndKindInTableOrderWithTheirPremises) {
  FactStore s;
  s.vur.add_last(Rule{"a", "r", "H", "pos", "A", "neg", "B", 1});
  s.vur.add_last(Rule{"s", "r", "H", "pos", "A", "pos", "X", 1});  // premise2 of "s" is not a node
  s.vur.add_last(Rule{"f", "r", "H", "pos", "x > 1", kEmpty, kEmpty, 1});
  s.vur.add_last(Rule{"f", "r", "H", "pos", "x > 2", "pos", kEmpty, 1});  // not used: polarity2
  s.vur.add_last(Rule{"f", "r", "H", "pos", "x > 3", kEmpty, "C", 1});    // not used: premise2
  s.vur.add_last(Rule{"x", "r", "H", "pos", "D", kEmpty, kEmpty, 1});     // unknown kind
  s.vur.add_last(Rule{"s", "r", "H", "pos", "B", kEmpty, kEmpty, 1});
  s.vur.add_last(Rule{"o", "r", "A", "pos", "B", "pos", "A", 1});
  s.vur.add_last(Rule{"s", "r", "h", "pos", "B", kEmpty, kEmpty, 1});
  s.terminal_node.add_last({"B"});
  s.terminal_node.add_last({"T"});
  const RuleIndex& index = s.rule_index();

  EXPECT_EQ(rules_of(index, "H", ChainedKind::simple),
            (std::vector<std::string>{"A - H", "B - H"}));
  EXPECT_EQ(rules_of(index, "H", ChainedKind::conjunction), (std::vector<std::string>{"A B H"}));
  EXPECT_TRUE(rules_of(index, "H", ChainedKind::disjunction).empty());
  EXPECT_EQ(rules_of(index, "H", ChainedKind::relational), (std::vector<std::string>{"- - H"}));
  EXPECT_EQ(index.rules(index.find("H"), ChainedKind::relational)[0].rule->premise1, "x > 1");
  EXPECT_EQ(rules_of(index, "A", ChainedKind::disjunction), (std::vector<std::string>{"B A A"}));
  EXPECT_EQ(rules_of(index, "h", ChainedKind::simple), (std::vector<std::string>{"B - h"}));
  // Used in this order: simple, AND, OR and relational rules, each kind in table order.
  EXPECT_EQ(all_rules_of(index, "H"),
            (std::vector<std::string>{"s A - H", "s B - H", "a A B H", "f - - H"}));
  EXPECT_EQ(all_rules_of(index, "A"), (std::vector<std::string>{"o B A A"}));
  EXPECT_TRUE(all_rules_of(index, "B").empty());
  for (ChainedKind kind : {ChainedKind::simple, ChainedKind::conjunction, ChainedKind::disjunction,
                           ChainedKind::relational})
    EXPECT_TRUE(rules_of(index, "B", kind).empty());

  EXPECT_TRUE(index.terminal(index.find("B")));
  EXPECT_TRUE(index.terminal(index.find("T")));  // named by no rule
  EXPECT_FALSE(index.terminal(index.find("H")));
  EXPECT_FALSE(index.terminal(index.find("A")));
  // Texts only an unused rule names, expressions and unknown texts have no id.
  for (const char* text : {"X", "C", "D", "x > 1", "", "b"})
    EXPECT_EQ(index.find(text), kNoNode) << text;
  // Ids are dense and name their texts.
  for (NodeId id = 0; id < index.size(); ++id) EXPECT_EQ(index.find(index.text(id)), id);
}

TEST(RuleIndex, TheStoreRebuildsItWhenTheRulesOrTheTerminalNodesChange) {
  FactStore s;
  s.vur.add_last(Rule{"s", "r", "H", "pos", "T", kEmpty, kEmpty, 1});
  EXPECT_FALSE(s.rule_index().terminal(s.rule_index().find("T")));
  s.terminal_node.add_last({"T"});
  EXPECT_TRUE(s.rule_index().terminal(s.rule_index().find("T")));
  s.vur.add_last(Rule{"s", "r", "H", "pos", "U", kEmpty, kEmpty, 1});
  EXPECT_EQ(rules_of(s.rule_index(), "H", ChainedKind::simple),
            (std::vector<std::string>{"T - H", "U - H"}));
  s.vur.remove_all();
  EXPECT_EQ(s.rule_index().find("H"), kNoNode);
  EXPECT_TRUE(s.rule_index().terminal(s.rule_index().find("T")));

  // A copy's index points into the copy's records.
  s.vur.add_last(Rule{"s", "r", "H", "pos", "T", kEmpty, kEmpty, 1});
  s.rule_index();
  FactStore copy = s;
  const RuleIndex& index = copy.rule_index();
  EXPECT_EQ(index.rules(index.find("H"), ChainedKind::simple)[0].rule, &copy.vur.front());
}

}  // namespace
}  // namespace vur
