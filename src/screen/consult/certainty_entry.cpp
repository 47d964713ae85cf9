#include "screen/consult/certainty_entry.h"

#include <initializer_list>

#include "platform/cp866.h"
#include "platform/real_text.h"
#include "screen/cursor_menu.h"
#include "screen/help_file.h"
#include "screen/layout.h"

namespace vur {

namespace {
constexpr std::size_t kAnswerHelpPosition = 1000;

// Whether ESC ends the wait after a refusal as ENTER does: where ESC leaves the prompt the
// refusal answers, it leaves the refusal too.
enum class EscAtRefusal { ignored, ends_wait };

// The refusal in the current window, then a wait for ENTER.
void write_refusal(Console& console, std::initializer_list<std::string> lines, EscAtRefusal esc) {
  for (const std::string& line : lines) {
    console.write(line);
    console.new_line();
  }
  console.write("  нажмите ENTER "_cp);
  if (esc == EscAtRefusal::ends_wait)
    console.read_line_or_esc();
  else
    console.read_line();
}

void write_out_of_range(Console& console, EscAtRefusal esc) {
  write_refusal(console, {"Заданный коэффициент не входит"_cp, "в допустимые границы интервала"_cp},
                esc);
}
}  // namespace

NodeAnswer ask_answer(Context& ctx) {
  static const std::vector<std::string> kItems = {"ДА"_cp, "НЕТ"_cp, "ПОЧЕМУ"_cp, "КОЭФФИЦИЕНТ"_cp,
                                                  "СПРАВКА"_cp};
  for (;;) {
    const int choice = menu_beside_cursor(ctx.console, 2, kItems);
    if (auto answer = answer_from_choice(ctx, choice)) return *answer;
  }
}

std::optional<NodeAnswer> answer_from_choice(Context& ctx, int choice) {
  switch (choice) {
    case 1:
      return NodeAnswer{Answer::yes};
    case 2:
      return NodeAnswer{Answer::no};
    case 3:
      return NodeAnswer{Answer::why};
    case 4:
      // An accepted text is a number in [-1.0, 1.0].
      if (auto text = read_certainty(ctx))
        return NodeAnswer{Answer::certainty, *parse_typed_number(*text)};
      return std::nullopt;
    case 5:
      show_help_at(ctx, kAnswerHelpPosition);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<std::string> read_certainty(Context& ctx) {
  Console& console = ctx.console;
  const int caller = console.current_window();
  console.select_window(win::certainty);
  console.clear_window();
  console.write("Введите коэффициент определенности"_cp);
  console.new_line();
  console.write("в интервале [-1.0...1.0] "_cp);
  // ESC leaves the window for the answer menu, as it leaves every other input.
  const std::optional<std::string> typed = console.read_line_or_esc();
  if (!typed) {
    console.select_window(caller);
    return std::nullopt;
  }
  const std::string& text = *typed;
  if (certainty_text_invalid(console, text, caller)) return std::nullopt;
  console.select_window(caller);
  return text;
}

void show_out_of_range_message(Console& console) {
  // The rule entry's prompt takes no ESC.
  write_out_of_range(console, EscAtRefusal::ignored);
}

bool certainty_text_invalid(Console& console, const std::string& text, int back_to) {
  const auto value = parse_typed_number(text);
  if (value && *value >= -1.0 && *value <= 1.0) return false;
  console.select_window(win::certainty);
  // ESC leaves the certainty prompt, and so the refusal of what was typed there.
  if (value)
    write_out_of_range(console, EscAtRefusal::ends_wait);
  else
    write_refusal(console, {"Неверно задан коэффициент"_cp}, EscAtRefusal::ends_wait);
  console.select_window(back_to);
  return true;
}

}  // namespace vur
