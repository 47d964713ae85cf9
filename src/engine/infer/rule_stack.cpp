/*
 * Makes the stack copy of a rule and puts copies on, or takes them off, both rule stacks.
 */
#include "engine/infer/rule_stack.h"

namespace vur {

Rule stack_copy(const Rule& rule) {
  Rule copy = rule;
  if (copy.kind == "s" || copy.kind == "f") {
    // Popping goes by equality, so it needs this same copy: the rule itself may differ here.
    copy.polarity2 = kEmpty;
    copy.premise2 = kEmpty;
  }
  return copy;
}

void push_rule_copies(FactStore& store, const Rule& copy) {
  store.dbvur.add_first(copy);
  store.tdbvur.add_first(copy);
}

void pop_rule_copies(FactStore& store, const Rule& copy) {
  store.dbvur.remove_first_equal(copy);
  store.tdbvur.remove_first_equal(copy);
}

}  // namespace vur
