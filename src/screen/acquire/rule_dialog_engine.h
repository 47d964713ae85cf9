// One engine for the dialogs of all four rule kinds, driven by a description of a kind's
// questions.
#pragma once

#include <string>
#include <vector>

#include "engine/kb/records.h"
#include "screen/context.h"

namespace vur {

enum class RuleField { conclusion, premise1, polarity1, premise2, polarity2, reversibility };

enum class RuleInput {
  text_line,  // a typed line, stored verbatim
  yes_no,     // the Да/Нет pop-up, then a new line
};

struct RuleQuestion {
  std::string text;  // written before the input; '\n' starts a new line
  RuleInput input;
  RuleField field;
};

struct RuleKind {
  std::string kind;  // "s", "a", "o", "f"
  std::string title;
  std::vector<RuleQuestion> questions;
  std::string certainty_question;  // the last question, always read as a real
};

// Runs the dialog of one rule, asking its certainty again until it is a number in [0, 1], then
// appends the rule at the end of the rule table.
void enter_one_rule(Context& ctx, const RuleKind& kind);

}  // namespace vur
