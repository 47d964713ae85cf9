#include "screen/consult/answers.h"

#include "platform/cp866.h"
#include "platform/real_text.h"
#include "screen/consult/why.h"
#include "screen/cursor_menu.h"
#include "screen/enter_prompt.h"
#include "screen/help_file.h"

namespace vur {

namespace {
constexpr std::size_t kFormulaHelpPosition = 50;

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

void record_evidence(FactStore& store, const std::string& node, double certainty) {
  store.evidence.add_first(Evidence{node, certainty});
}
}  // namespace

bool is_name(const std::string& text) {
  if (text.empty() || !is_letter(text.front())) return false;
  for (char c : text)
    if (!is_letter(c) && !is_digit(c)) return false;
  return true;
}

bool process_answer(Context& ctx, const std::string& node, const std::string& answer,
                    double& certainty) {
  FactStore& store = ctx.store;
  if (!is_name(answer)) {
    restore_rule_stack(store);
    auto value = parse_typed_number(answer);
    if (!value) return false;
    certainty = *value;
    record_evidence(store, node, certainty);
    return true;
  }
  if (answer == "y" || answer == "n") {
    restore_rule_stack(store);
    certainty = answer == "y" ? 1.0 : -1.0;
    record_evidence(store, node, certainty);
    return true;
  }
  if (answer == "w") {
    why_step(ctx);
    return false;
  }
  if (answer == "c") {
    restore_rule_stack(store);
    return true;
  }
  return false;
}

void why_step(Context& ctx) {
  ctx.console.new_line();
  Table<Rule>& stack = ctx.store.dbvur;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    const Rule rule = stack[i];
    if (!show_why(ctx.console, rule)) continue;
    stack.remove_first_equal(rule);
    mark_rule_stack_adjusted(ctx.store);
    press_enter_prompt(ctx.console);
    return;
  }
}

void restore_rule_stack(FactStore& store) {
  if (store.adjustflag.empty()) return;
  store.adjustflag.remove_all();
  store.dbvur.remove_all();
  for (const Rule& rule : store.tdbvur) store.dbvur.add_last(rule);
}

void mark_rule_stack_adjusted(FactStore& store) {
  if (store.adjustflag.empty()) store.adjustflag.add_last(AdjustFlag{});
}

void confirm_formula_questions(Context& ctx, const std::string& node, double certainty) {
  Console& console = ctx.console;
  for (;;) {
    console.new_line();
    console.new_line();
    console.write("Для просмотра причины этих вопросов,"_cp);
    console.new_line();
    console.write("или такой обработки введите:\t"_cp);
    console.new_line();
    const std::string answer = ask_formula_action(ctx);
    if (process_answer(ctx, node, answer, certainty)) return;
  }
}

std::string ask_formula_action(Context& ctx) {
  static const std::vector<std::string> kItems = {"ДАЛЬШЕ"_cp, "ПОЧЕМУ"_cp, "СПРАВКА"_cp};
  for (;;) {
    switch (menu_beside_cursor(ctx.console, 2, kItems)) {
      case 1:
        return "c";
      case 2:
        return "w";
      case 3:
        show_help_at(ctx, kFormulaHelpPosition);
        break;
      default:
        break;
    }
  }
}

}  // namespace vur
