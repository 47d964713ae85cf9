#include "screen/acquire/yes_no.h"

#include "platform/cp866.h"
#include "screen/cursor_menu.h"

namespace vur {

namespace {

// The pop-up on the question's own line, three columns right of the cursor; the choice is echoed
// after the question.
bool yes_no_popup(Console& console) {
  const bool yes = menu_beside_cursor(console, 0, {"  Да   "_cp, "  Нет  "_cp}) == 1;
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
