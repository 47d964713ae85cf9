#include "engine/infer/internal/rule_stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/infer/answers.h"
#include "engine/infer/node_evaluation.h"
#include "scripted_io.h"

namespace vur {
namespace {

TEST(RuleStack, ARuleOfNoNumberLeavesBothStacksEmptyAfterItsEvaluation) {
  FactStore store;
  store.vur.add_last(Rule{"s", "r", "H", "pos", "A", kEmpty, kEmpty, std::nan("")});
  store.vur.add_last(Rule{"s", "r", "H", "pos", "B", kEmpty, kEmpty, 0.5});
  store.terminal_node.add_last({"A"});
  store.terminal_node.add_last({"B"});
  test::ScriptedIo io;
  io.answers["A"] = {NodeAnswer{Answer::yes}};
  io.answers["B"] = {NodeAnswer{Answer::yes}};
  EXPECT_EQ(node_values(store, io, "H"), std::vector<double>{0.5});
  EXPECT_TRUE(io.answers["A"].empty());
  EXPECT_TRUE(io.answers["B"].empty());
  EXPECT_TRUE(store.dbvur.empty());
  EXPECT_TRUE(store.tdbvur.empty());
}

// A WHY step the front end takes outside a question leaves dbvur short of the innermost copy
// until the next answer: the pops then take each rule's own copy, and no other.
TEST(RuleStack, AfterAWhyStepOutsideAQuestionEachPopTakesItsOwnCopy) {
  FactStore store;
  const Rule outer{"s", "r", "H", "pos", "M", kEmpty, kEmpty, 1.0};
  const Rule inner{"s", "r", "M", "pos", "T", kEmpty, kEmpty, 0.5};
  store.vur.add_last(outer);
  store.vur.add_last(inner);
  store.terminal_node.add_last({"T"});
  store.evidence.add_last({"T", 1.0});  // answered before: no question, so no answer restores
  struct WhyOnEnteringIo : test::ScriptedIo {
    FactStore* store = nullptr;
    std::vector<std::vector<Rule>> at_rule_left;  // dbvur as each rule's evaluation ends
    void node_entered(std::string_view node) override {
      if (node == "T") why_step(*store, *this);
    }
    void rule_left(const Rule&, std::optional<double>) override {
      at_rule_left.push_back(store->dbvur.snapshot());
    }
  } io;
  io.store = &store;
  EXPECT_EQ(node_values(store, io, "H"), std::vector<double>{0.5});
  EXPECT_EQ(io.log_without({"value"}), std::vector<std::string>{"why M"});
  EXPECT_EQ(io.at_rule_left, (std::vector<std::vector<Rule>>{{outer}, {outer}}));
  EXPECT_TRUE(store.dbvur.empty());
  EXPECT_TRUE(store.tdbvur.empty());
}

// Whatever a simple rule holds as its second premise, its copies on the stack and in the summary
// have "empty" there; an AND rule's copy is the rule itself.
TEST(RuleStack, CopiesOfOnePremiseRulesHaveNoSecondPremise) {
  FactStore store;
  const Rule simple{"s", "r", "H", "pos", "T", "neg", "X", 0.5};
  const Rule both{"a", "r", "M", "pos", "T", "neg", "U", 1.0};
  store.vur.add_last(simple);
  store.vur.add_last(both);
  store.vur.add_last(Rule{"s", "r", "G", "pos", "M", "pos", "Z", 1.0});
  const Rule relational{"f", "r", "G", "pos", "x > 1", kEmpty, kEmpty, 1.0};
  store.vur.add_last(relational);
  store.terminal_node.add_last({"T"});
  store.terminal_node.add_last({"U"});
  struct WatchingIo : test::ScriptedIo {
    const FactStore* store = nullptr;
    std::vector<std::vector<Rule>> stacks;  // dbvur at each question, then tdbvur
    NodeAnswer answer_for(std::string_view node) override {
      stacks.push_back(store->dbvur.snapshot());
      stacks.push_back(store->tdbvur.snapshot());
      return ScriptedIo::answer_for(node);
    }
  } io;
  io.store = &store;
  io.answers["T"] = {NodeAnswer{Answer::yes}};
  io.answers["U"] = {NodeAnswer{Answer::no}};
  io.variables["x"] = {2.0};
  auto one_premise = [](Rule rule) {
    rule.polarity2 = kEmpty;
    rule.premise2 = kEmpty;
    return rule;
  };
  node_values(store, io, "H");
  EXPECT_EQ(io.stacks,
            (std::vector<std::vector<Rule>>{{one_premise(simple)}, {one_premise(simple)}}));
  ASSERT_EQ(store.infer_summary.size(), 1u);
  EXPECT_EQ(store.infer_summary[0].rule, one_premise(simple));

  io.stacks.clear();
  node_values(store, io, "G");  // T is answered; U is asked under the AND rule
  const Rule outer = one_premise(store.vur[2]);
  EXPECT_EQ(io.stacks, (std::vector<std::vector<Rule>>{{both, outer}, {both, outer}}));
  std::vector<Rule> summary;
  for (const InferSummary& s : store.infer_summary) summary.push_back(s.rule);
  EXPECT_EQ(summary, (std::vector<Rule>{one_premise(simple), both, outer, relational}));
}

}  // namespace
}  // namespace vur
