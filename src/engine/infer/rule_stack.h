// The stack of rules under evaluation: dbvur, the working copy that WHY steps take records from,
// and tdbvur, its intact backup. The innermost rule is the first record of each.
#pragma once

#include "engine/kb/fact_store.h"

namespace vur {

// The copy that goes on the stack: a simple or relational rule has "empty" as its second premise
// and polarity whatever the rule holds.
Rule stack_copy(const Rule& rule);
// Puts the copy at the front of dbvur and of tdbvur.
void push_rule_copies(FactStore& store, Rule copy);
// The same with the stack copy of the rule, built in place.
void push_stack_copies(FactStore& store, const Rule& rule);
// Removes the first record equal to the copy from dbvur, then from tdbvur. A certainty that is
// not a number counts as equal to itself.
void pop_rule_copies(FactStore& store, const Rule& copy);
// The same for the innermost rule, the first record of tdbvur (pushed last and not yet popped).
// Pre: tdbvur is not empty.
void pop_innermost_rule_copies(FactStore& store);

}  // namespace vur
