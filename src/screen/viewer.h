// The read-only full-screen text viewer, shown in the current window.
#pragma once

#include <cstddef>
#include <string>

#include "screen/console.h"

namespace vur {

// Shows the CP866 text (CR LF or LF line ends) in the current window with the cursor on the
// character at start_position, until the user ends it with F10 or ESC.
void view_text(Console& console, const std::string& text, std::size_t start_position = 0);

}  // namespace vur
