// The Да/Нет pop-up: a small menu beside a question, its choice echoed after the question.
#pragma once

#include <string>

#include "screen/console.h"

namespace vur {

// Opens the Да/Нет pop-up beside the question just written in the current window and echoes the
// choice after it. True for Да; Нет and an abandoned pop-up give false.
bool ask_yes_no(Console& console);

// Asks the CP866 question in a window of its own in the middle of the screen (yellow on blue,
// double frame); the window is removed afterwards and the caller's window is current again.
bool ask_yes_no_in_window(Console& console, int window_number, const std::string& question);

}  // namespace vur
