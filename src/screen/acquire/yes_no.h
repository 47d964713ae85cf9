// The yes/no pop-up of the acquisition dialogs and the ways its answer is used.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "screen/console.h"
#include "screen/yes_no_popup.h"

namespace vur {

// The pop-up of ask_yes_no; "д" for Да, "н" for Нет or an abandoned pop-up.
std::string read_yes_no_letter(Console& console);

// "neg" for a yes letter (д Д y Y), "pos" for a no letter (н Н n N), none for any other text.
std::optional<std::string> polarity_from_answer(std::string_view letter);

// Writes "   Еще элементы этого типа?" and asks. True when the answer is Нет: no more elements of
// this kind follow and the entry loop is complete.
bool more_elements(Console& console);

// Runs enter_one, then asks more_elements, until the answer is Нет.
template <class EnterOne>
void entry_loop(Console& console, EnterOne enter_one) {
  do {
    enter_one();
  } while (!more_elements(console));
}

}  // namespace vur
