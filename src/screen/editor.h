// The full-screen text editor, shown in the current window; F2 saves under a name the user gives.
#pragma once

#include <string>

#include "screen/console.h"

namespace vur {

// Edits the CP866 text (CR LF or LF line ends) until the user leaves with F10 or ESC, asking
// first whether to save unsaved changes. file_name (CP866) is the name offered when saving; a
// save writes CP866 with CR LF line ends. Returns the text as it stands when the editor ends,
// its lines joined by CR LF.
std::string edit_text(Console& console, const std::string& text, const std::string& file_name);

}  // namespace vur
