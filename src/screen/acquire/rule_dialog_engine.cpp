#include "screen/acquire/rule_dialog_engine.h"

#include <optional>

#include "platform/cp866.h"
#include "screen/acquire/yes_no.h"
#include "screen/consult/certainty_entry.h"
#include "screen/layout.h"

namespace vur {

namespace {

void set_field(Rule& rule, RuleField field, std::string value) {
  switch (field) {
    case RuleField::conclusion:
      rule.conclusion = std::move(value);
      return;
    case RuleField::premise1:
      rule.premise1 = std::move(value);
      return;
    case RuleField::polarity1:
      rule.polarity1 = std::move(value);
      return;
    case RuleField::premise2:
      rule.premise2 = std::move(value);
      return;
    case RuleField::polarity2:
      rule.polarity2 = std::move(value);
      return;
    case RuleField::reversibility:
      rule.reversibility = std::move(value);
      return;
  }
}

bool is_polarity(RuleField field) {
  return field == RuleField::polarity1 || field == RuleField::polarity2;
}

void ask(Console& console, const RuleQuestion& question, Rule& rule) {
  console.write(question.text);
  if (question.input == RuleInput::text_line) {
    set_field(rule, question.field, console.read_line());
    return;
  }
  const std::string letter = read_yes_no_letter(console);
  set_field(rule, question.field,
            is_polarity(question.field) ? polarity_from_answer(letter).value() : letter);
  console.new_line();
}

// The prompt names the range [0-1] and the certainty arithmetic relies on it.
bool is_rule_certainty(double value) {
  return value >= 0.0 && value <= 1.0;
}

// The certainty question until the answer is a number in [0, 1]. A refusal asks it again below
// (reading a line has already moved to the next one), so what was typed before it stays.
double read_rule_certainty(Console& console, const std::string& question) {
  for (;;) {
    console.write(question);
    const std::optional<double> certainty = console.read_real();
    if (certainty && is_rule_certainty(*certainty)) return *certainty;
    if (certainty) show_out_of_range_message(console);
  }
}

// The dialog: the frame, the questions and the certainty.
Rule run_dialog(Console& console, const RuleKind& kind) {
  console.select_window(win::prompt_status);
  console.select_window(win::rule_entry);
  console.new_line();
  console.write(kind.title);
  console.new_line();
  Rule rule{kind.kind, "", "", "", "", kEmpty, kEmpty, 0.0};
  for (const RuleQuestion& question : kind.questions) ask(console, question, rule);
  rule.certainty = read_rule_certainty(console, kind.certainty_question);
  return rule;
}

}  // namespace

void enter_one_rule(Context& ctx, const RuleKind& kind) {
  ctx.store.vur.add_last(run_dialog(ctx.console, kind));
}

}  // namespace vur
