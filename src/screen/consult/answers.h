// The WHY steps and the formula menu of a consultation on the screen.
#pragma once

#include <string>

#include "engine/infer/answers.h"
#include "screen/context.h"

namespace vur {

// A WHY step as the screen takes it: a new line, then the innermost rule of dbvur that can be
// explained is shown and removed, the stack is marked as adjusted and ENTER is awaited. Nothing is
// shown when no rule is left.
void why_step(Context& ctx);

// The offer to explain the questions asked for a formula; returns once ДАЛЬШЕ is chosen.
void confirm_formula_questions(Context& ctx, const std::string& node, double certainty);
// ДАЛЬШЕ or ПОЧЕМУ; СПРАВКА shows the help and the menu comes back.
FormulaChoice ask_formula_action(Context& ctx);

}  // namespace vur
