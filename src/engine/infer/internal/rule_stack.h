// The stack of rules under evaluation: dbvur, the working copy that WHY steps take records from,
// and tdbvur, its intact backup. The innermost rule is the first record of each.
#pragma once

#include "engine/kb/fact_store.h"
#include "engine/kb/rule_index.h"

namespace vur {

// Puts the copy of a rule of a kind the rule index has already told at the front of dbvur and of
// tdbvur, built in place: a simple or relational rule has "empty" as its second premise and
// polarity whatever the rule holds. The copies borrow the rule's texts (Text::borrowed): for a
// consultation, whose rule set outlives its tables.
void push_stack_copies(ConsultationTables& store, const Rule& rule, ChainedKind kind);
// Removes the innermost rule's copies: the first record of tdbvur (pushed last and not yet
// popped) and the first record of dbvur equal to it, a certainty that is not a number counting as
// equal to itself. While adjustflag is empty no WHY step has taken a record from dbvur since the
// stacks were last made equal, so the innermost copy is dbvur's first record too and is taken
// without a search. Pre: tdbvur is not empty; dbvur and tdbvur are changed only by these
// functions and the WHY steps.
void pop_innermost_rule_copies(ConsultationTables& store);

}  // namespace vur
