#pragma once

#include "screen/console.h"

namespace vur {

// The bottom-line window with three TABs and " Для продолжения нажмите ENTER"; waits for a line
// and removes itself.
void press_enter_prompt(Console& console);

}  // namespace vur
