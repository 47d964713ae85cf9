// The answer to a terminal-node question: the answer menu beside the question and the typed
// certainty factor, checked to be a number in [-1.0, 1.0].
#pragma once

#include <optional>
#include <string>

#include "engine/seam/consultation_io.h"
#include "screen/context.h"

namespace vur {

// Repeats the answer menu until an item gives an answer: ДА, НЕТ, ПОЧЕМУ or an accepted
// certainty.
NodeAnswer ask_answer(Context& ctx);
// The answer of a menu item (1 to 5); none for СПРАВКА (after the help), a refused certainty,
// ESC or any other number.
std::optional<NodeAnswer> answer_from_choice(Context& ctx, int choice);
// Asks for a certainty in the certainty window; the typed text, or none when it was refused or
// left with ESC. The caller's window is current again afterwards.
std::optional<std::string> read_certainty(Context& ctx);
// True when the text is not a number in [-1.0, 1.0], after saying so in the certainty window and
// waiting for ENTER (or ESC, which leaves the prompt as well); the window `back_to` is then
// current again.
bool certainty_text_invalid(Console& console, const std::string& text, int back_to);
// Says in the current window that a certainty lies outside its interval and waits for ENTER.
void show_out_of_range_message(Console& console);

}  // namespace vur
