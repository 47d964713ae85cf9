// Choosing a file of a directory by an extension, in the current window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "screen/console.h"

namespace vur {

// The regular files of the directory (CP866, "" for the current one) whose names match the mask
// ("*.ext", the extension matched without regard to case; "*" or "*.*" for every file), as CP866
// names sorted without regard to case. A character with no CP866 form is shown as '?'; the name
// still opens its file (existing_fs_path). Throws PlatformError when the directory cannot be read.
std::vector<std::string> matching_files(const std::string& directory, const std::string& mask);

// Shows matching_files as a scrolling list in the current window's text area: arrows, PgUp/PgDn,
// Home/End and a typed first letter move the highlight, ENTER (or F10) chooses, ESC cancels.
// A name too long for its row is cut and ends in a mark (►). The chosen name (CP866, whole even
// when cut on the screen), or none on ESC or when no file
// matches (then a short line says so and a key is awaited).
std::optional<std::string> pick_file(Console& console, const std::string& directory,
                                     const std::string& mask);

}  // namespace vur
