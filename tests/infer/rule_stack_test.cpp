#include "infer/rule_stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dialogue/consult_rig.h"
#include "infer/node_evaluation.h"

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
  test::ConsultRig rig;
  rig.simple("H", "A", std::nan(""));
  rig.simple("H", "B", 0.5);
  rig.terminals({"A", "B"});
  rig.console.select_window(win::consultation);
  rig.type("Д");  // A
  rig.type("Д");  // B
  EXPECT_EQ(node_values(rig.ctx, "H"), std::vector<double>{0.5});
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  EXPECT_TRUE(rig.store.dbvur.empty());
  EXPECT_TRUE(rig.store.tdbvur.empty());
}

}  // namespace
}  // namespace vur
