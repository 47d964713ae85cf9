// Choosing a file of a directory by an extension, in the current window.
#pragma once

#include <optional>
#include <string>

#include "platform/console.h"

namespace vur {

// directory: CP866, "" for the current one. mask: "*.ext", the extension matched without regard
// to case. The chosen name (CP866, as listed), or none when the user cancels with ESC.
std::optional<std::string> pick_file(Console& console, const std::string& directory,
                                     const std::string& mask);

}  // namespace vur
