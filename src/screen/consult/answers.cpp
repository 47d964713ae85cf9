/*
 * Connects the engine's WHY and formula dialogs to the screen by wrapping the context in a
 * ScreenConsultationIo made for the call, and runs the formula menu itself.
 */
#include "screen/consult/answers.h"

#include "platform/cp866.h"
#include "screen/consult/screen_io.h"
#include "screen/cursor_menu.h"
#include "screen/help_file.h"

namespace vur {

namespace {
constexpr std::size_t kFormulaHelpPosition = 50;
}  // namespace

void why_step(Context& ctx) {
  ctx.console.new_line();
  ScreenConsultationIo io(ctx);
  why_step(ctx.store, io);
}

void confirm_formula_questions(Context& ctx, const std::string& node, double certainty) {
  ScreenConsultationIo io(ctx);
  confirm_formula_questions(ctx.store, io, node, certainty);
}

// Loops until item 1 or 2 is chosen; help and any other menu result, such as a cancelled menu,
// bring the menu back.
FormulaChoice ask_formula_action(Context& ctx) {
  static const std::vector<std::string> kItems = {"ДАЛЬШЕ"_cp, "ПОЧЕМУ"_cp, "СПРАВКА"_cp};
  for (;;) {
    switch (menu_beside_cursor(ctx.console, 2, kItems)) {
      case 1:
        return FormulaChoice::next;
      case 2:
        return FormulaChoice::why;
      case 3:
        show_help_at(ctx, kFormulaHelpPosition);
        break;
      default:
        break;
    }
  }
}

}  // namespace vur
