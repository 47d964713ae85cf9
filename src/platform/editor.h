// The full-screen text editor, shown in the current window; F2 saves under a name the user gives.
#pragma once

#include <string>

#include "platform/console.h"

namespace vur {

// Edits the CP866 text until the user leaves with F10 or ESC. file_name (CP866) is the name
// offered when saving. Returns the text as it stands when the editor ends.
std::string edit_text(Console& console, const std::string& text, const std::string& file_name);

}  // namespace vur
