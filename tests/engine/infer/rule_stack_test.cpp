#include "engine/infer/rule_stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/infer/node_evaluation.h"
#include "scripted_io.h"

namespace vur {
namespace {

// A certainty that is no number equals nothing, itself included; the pop must still take the
// record its push put on both stacks, and no other.
TEST(RuleStack, PopTakesThePushedCopyEvenWhenItsCertaintyIsNoNumber) {
  FactStore store;
  const Rule outer{"s", "r", "H", "pos", "A", kEmpty, kEmpty, 0.5};
  Rule inner = outer;
  inner.certainty = std::nan("");
  push_rule_copies(store, outer);
  push_rule_copies(store, inner);
  pop_rule_copies(store, inner);
  EXPECT_EQ(store.dbvur.snapshot(), std::vector<Rule>{outer});
  EXPECT_EQ(store.tdbvur.snapshot(), std::vector<Rule>{outer});
  pop_rule_copies(store, outer);
  EXPECT_TRUE(store.dbvur.empty());
  EXPECT_TRUE(store.tdbvur.empty());
}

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

}  // namespace
}  // namespace vur
