// What the answers of the consultation do: evidence for a terminal node, a WHY step through the
// rule stack, and the menu offered after a rule that asked questions for a formula.
#pragma once

#include <string>

#include "engine/kb/records.h"
#include "screen/context.h"

namespace vur {

// True for a letter or underscore followed by letters, digits and underscores ("y", "w", "x_1").
bool is_name(const std::string& text);

// Applies an answer text for the node. A typed certainty, "y" and "n" record evidence at the front
// and set `certainty`; "c" leaves `certainty` as given; each of them rebuilds the rule stack and
// succeeds. "w" takes one WHY step and fails, as does any other text or a certainty that is not a
// number.
bool process_answer(Context& ctx, const std::string& node, const std::string& answer,
                    double& certainty);

// Explains the innermost rule of dbvur that can be explained, removes it from dbvur, marks the
// stack as adjusted and waits for ENTER. Nothing is shown when no rule is left.
void why_step(Context& ctx);
// After WHY steps: dbvur becomes a copy of tdbvur again and the mark goes.
void restore_rule_stack(FactStore& store);
void mark_rule_stack_adjusted(FactStore& store);

// The offer to explain the questions asked for a formula; returns once ДАЛЬШЕ is chosen.
void confirm_formula_questions(Context& ctx, const std::string& node, double certainty);
// "c" for ДАЛЬШЕ, "w" for ПОЧЕМУ; СПРАВКА shows the help and the menu comes back.
std::string ask_formula_action(Context& ctx);

}  // namespace vur
