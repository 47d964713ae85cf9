/*
 * Puts the engine's questions and notices on the console and hands back what the user typed or
 * chose. Methods that wait for the user hold a Question for their whole body, so that the watch
 * does not take the waiting for silent work; the plain notices and progress do without one.
 */
#include "screen/consult/screen_io.h"

#include <cmath>

#include "platform/cp866.h"
#include "platform/real_text.h"
#include "screen/consult/answers.h"
#include "screen/consult/certainty_entry.h"
#include "screen/consult/why.h"
#include "screen/enter_prompt.h"

namespace vur {

NodeAnswer ScreenConsultationIo::answer_for(std::string_view node) {
  const Question question(watch_);
  Console& console = ctx_.console;
  console.clear_window();
  console.write("Для этого условия:"_cp);
  console.new_line();
  console.write(" " + std::string(node));
  console.new_line();
  console.write("Введите "_cp);
  const NodeAnswer answer = ask_answer(ctx_);
  // A WHY step starts on a new line.
  if (answer.kind == Answer::why) console.new_line();
  return answer;
}

bool ScreenConsultationIo::explain_rule(const Rule& rule) {
  // The destructor ends the question for the watch on every way out, the early return below and
  // exceptions included.
  const Question question(watch_);
  // A partly written explanation gives false as well, so no ENTER prompt follows it.
  if (!show_why(ctx_.console, rule)) return false;
  press_enter_prompt(ctx_.console);
  return true;
}

void ScreenConsultationIo::formula_notice() {
  Console& console = ctx_.console;
  console.clear_window();
  console.write("Требуется задавать вопросы для оценки формулы"_cp);
  console.new_line();
  console.new_line();
}

std::optional<double> ScreenConsultationIo::variable_value(std::string_view name) {
  const Question question(watch_);
  Console& console = ctx_.console;
  // The window is not cleared, so the question goes below what is already there, such as the text
  // of formula_notice.
  console.write("Каково значение переменной:"_cp);
  console.write(name);
  console.new_line();
  // A value may start or end with its decimal point, unlike a certainty.
  const auto value = parse_typed_number(console.read_line(), BarePoint::allowed);
  // Infinity and NaN are refused like input that did not parse.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  console.new_line();
  return value;
}

void ScreenConsultationIo::reused_value_notice(std::string_view /*name*/) {
  Console& console = ctx_.console;
  console.write("Использование ранее запрошенных значений "_cp);
  console.write("для переменных в формуле."_cp);
  console.new_line();
}

FormulaChoice ScreenConsultationIo::after_formula(std::string_view /*node*/, double /*value*/) {
  const Question question(watch_);
  Console& console = ctx_.console;
  console.new_line();
  console.new_line();
  console.write("Для просмотра причины этих вопросов,"_cp);
  console.new_line();
  console.write("или такой обработки введите:\t"_cp);
  console.new_line();
  const FormulaChoice choice = ask_formula_action(ctx_);
  if (choice == FormulaChoice::why) console.new_line();
  return choice;
}

void ScreenConsultationIo::progress(std::size_t rule_evaluations) {
  // An exception from the watch passes through to the caller, which is how a stop gets out;
  // without a watch the count is dropped.
  if (watch_ != nullptr) watch_->progress(rule_evaluations);
}

}  // namespace vur
