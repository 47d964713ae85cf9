// The stack of rules under evaluation: dbvur, the working copy that WHY steps take records from,
// and tdbvur, its intact backup. The innermost rule is the first record of each.
#pragma once

#include "engine/kb/fact_store.h"
#include "engine/kb/rule_index.h"

namespace vur {

// The copy that goes on the stack: a simple or relational rule has "empty" as its second premise
// and polarity whatever the rule holds.
Rule stack_copy(const Rule& rule);
// Puts the copy at the front of dbvur and of tdbvur.
void push_rule_copies(ConsultationTables& store, Rule copy);
// The same with the stack copy of the rule.
void push_stack_copies(ConsultationTables& store, const Rule& rule);
// The same for a rule of a kind the rule index has already told, built in place, the copies
// borrowing the rule's texts (Text::borrowed): for a consultation, whose rule set outlives its
// tables.
void push_stack_copies(ConsultationTables& store, const Rule& rule, ChainedKind kind);
// Removes the first record equal to the copy from dbvur, then from tdbvur. A certainty that is
// not a number counts as equal to itself.
void pop_rule_copies(ConsultationTables& store, const Rule& copy);
// The same for the innermost rule, the first record of tdbvur (pushed last and not yet popped).
// While adjustflag is empty no WHY step has taken a record from dbvur since the stacks were last
// made equal, so the innermost copy is dbvur's first record too and is taken without a search.
// Pre: tdbvur is not empty; dbvur and tdbvur are changed only by these functions and the WHY
// steps.
void pop_innermost_rule_copies(ConsultationTables& store);

}  // namespace vur
