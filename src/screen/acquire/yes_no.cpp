/*
 * Turns the pop-up's yes/no into the forms the dialogs need: a letter, a polarity or a loop's end.
 */
#include "screen/acquire/yes_no.h"

#include "platform/cp866.h"

namespace vur {

std::string read_yes_no_letter(Console& console) {
  return ask_yes_no(console) ? "д"_cp : "н"_cp;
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
  // Inverted: Нет makes this true, which stops entry_loop after the current element.
  return !ask_yes_no(console);
}

}  // namespace vur
