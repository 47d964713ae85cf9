// The full-screen text editor, shown in the current window; F2 saves under a name the user gives.
#pragma once

#include <string>

#include "screen/console.h"

namespace vur {

// Edits the CP866 text (CR LF or LF line ends) until the user leaves with F10 or ESC, asking
// first whether to save unsaved changes. file_name (CP866) is the name offered when saving; a
// save writes CR LF line ends in the encoding the file replaced has on disk (a new file CP866).
// Returns the text as it stands when the editor ends, its lines joined by CR LF. When the run is
// ended by a signal (TerminalClosed) with the text changed, the text is first written as a new
// file beside file_name, NAME.save, and the exception notes where.
std::string edit_text(Console& console, const std::string& text, const std::string& file_name);

}  // namespace vur
