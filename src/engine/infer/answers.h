// What the answers of a consultation do to the store: evidence for a terminal node, a WHY step
// through the rule stack and its rebuilding afterwards, and the choice after a relational rule.
#pragma once

#include <optional>
#include <string>

#include "engine/kb/fact_store.h"
#include "engine/seam/consultation_io.h"

namespace vur {

// Applies an answer for the node. Yes, no and a certainty rebuild the rule stack, record evidence
// at the front and give the certainty (1.0, -1.0 or the number); why takes one WHY step and gives
// none, which makes the caller ask again.
std::optional<double> process_answer(ConsultationTables& store, ConsultationIo& io,
                                     std::string_view node, const NodeAnswer& answer);

// Explains the innermost rule of dbvur that can be explained, removes it from dbvur and marks the
// stack as adjusted. Nothing happens when no rule is left.
void why_step(ConsultationTables& store, ConsultationIo& io);
// After WHY steps: dbvur becomes a copy of tdbvur again and the mark goes.
void restore_rule_stack(ConsultationTables& store);
void mark_rule_stack_adjusted(ConsultationTables& store);

// The offer to explain the questions asked for a formula, repeated until the front end goes on;
// the stack is complete again afterwards.
void confirm_formula_questions(ConsultationTables& store, ConsultationIo& io, std::string_view node,
                               double certainty);

}  // namespace vur
