/*
 * Asks a yes/no question through a popup placed beside the text cursor, and turns the choice or a
 * typed letter into a bool, a CP866 letter or a polarity word. The popup helper is shared by the
 * asking functions, and it selects the caller's window again before it returns.
 */
#include "acquire/yes_no.h"

#include "platform/cp866.h"
#include "shell/layout.h"
#include "shell/widgets.h"

namespace vur {

namespace {

constexpr std::uint8_t kPopupAttr = 0x3E;

bool yes_no_popup(Console& console) {
  const int dialog = console.current_window();
  // Cursor and geometry are read before another window is selected, because they place the popup
  // by the dialog's own text position.
  const auto [cursor_row, cursor_col] = console.get_cursor();
  const WindowGeometry geometry = console.window_geometry();
  console.select_window(win::status);
  const auto choice =
      popup_menu(console, geometry.text_row + cursor_row, geometry.text_col + cursor_col + 3,
                 kPopupAttr, kPopupAttr, {"  Да   "_cp, "  Нет  "_cp}, "", 1);
  console.select_window(win::prompt_status);
  console.select_window(dialog);
  // A result other than 1, the first item, counts as no.
  const bool yes = choice == 1;
  console.write(yes ? " Да "_cp : " Нет "_cp);
  return yes;
}

}  // namespace

bool ask_yes_no(Console& console) {
  return yes_no_popup(console);
}

std::string read_yes_no_letter(Console& console) {
  return yes_no_popup(console) ? "д"_cp : "н"_cp;
}

std::optional<std::string> polarity_from_answer(std::string_view letter) {
  static const std::string yes_letters[] = {"д"_cp, "y", "Д"_cp, "Y"};
  static const std::string no_letters[] = {"n", "н"_cp, "N", "Н"_cp};
  for (const auto& yes : yes_letters)
    if (letter == yes) return "neg";
  for (const auto& no : no_letters)
    if (letter == no) return "pos";
  return std::nullopt;
}

bool more_elements(Console& console) {
  console.write("   Еще элементы этого типа?"_cp);
  return !ask_yes_no(console);
}

}  // namespace vur
