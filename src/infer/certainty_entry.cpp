/*
 * Gets the answer to a question from a five-item menu as a short text: "y", "n", "w" or the
 * certainty as typed. ask_answer loops until answer_from_choice yields one, so help, a refused
 * number or an unlisted choice brings the menu up again. The number is entered in the certainty
 * window, and the caller's window is selected again whether it is accepted or refused.
 */
#include "infer/certainty_entry.h"

#include "dialogue/cursor_menu.h"
#include "platform/cp866.h"
#include "platform/real_text.h"
#include "shell/aux_commands.h"
#include "shell/layout.h"

namespace vur {

namespace {
constexpr std::size_t kAnswerHelpPosition = 1000;

void refuse(Console& console, const std::vector<std::string>& lines, int back_to) {
  console.select_window(win::certainty);
  for (const std::string& line : lines) {
    console.write(line);
    console.new_line();
  }
  console.write("  нажмите ENTER "_cp);
  // Holds the message on screen until a line is entered; its content is ignored.
  console.read_line();
  console.select_window(back_to);
}
}  // namespace

std::string ask_answer(Context& ctx) {
  static const std::vector<std::string> kItems = {"ДА"_cp, "НЕТ"_cp, "ПОЧЕМУ"_cp, "КОЭФФИЦИЕНТ"_cp,
                                                  "СПРАВКА"_cp};
  for (;;) {
    const int choice = menu_beside_cursor(ctx.console, 2, kItems);
    if (auto answer = answer_from_choice(ctx, choice)) return *answer;
  }
}

std::optional<std::string> answer_from_choice(Context& ctx, int choice) {
  switch (choice) {
    case 1:
      return "y";
    case 2:
      return "n";
    case 3:
      return "w";
    case 4:
      return read_certainty(ctx);
    case 5:
      show_help_at(ctx, kAnswerHelpPosition);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<std::string> read_certainty(Context& ctx) {
  Console& console = ctx.console;
  // Taken before the switch below, after which the current window is the certainty one.
  const int caller = console.current_window();
  console.select_window(win::certainty);
  console.clear_window();
  console.write("Введите коэффициент определенности"_cp);
  console.new_line();
  console.write("в интервале [-1.0...1.0] "_cp);
  std::string text = console.read_line();
  // On refusal the caller's window has already been selected again.
  if (certainty_text_invalid(console, text, caller)) return std::nullopt;
  console.select_window(caller);
  return text;
}

bool certainty_text_invalid(Console& console, const std::string& text, int back_to) {
  auto value = parse_typed_number(text);
  if (!value) {
    refuse(console, {"Неверно задан коэффициент"_cp}, back_to);
    return true;
  }
  // Both bounds are accepted: 1.0 passes, 1.01 is refused.
  if (*value < -1.0 || *value > 1.0) {
    refuse(console, {"Заданный коэффициент не входит"_cp, "в допустимые границы интервала"_cp},
           back_to);
    return true;
  }
  return false;
}

}  // namespace vur
