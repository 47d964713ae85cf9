// Finding and reading the help file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "screen/context.h"

namespace vur {

inline const std::string kHelpFileName = "vurshell.hlp";

// The help file: in the current directory first, then in each data directory in order.
std::optional<std::filesystem::path> find_help_file(
    const std::vector<std::filesystem::path>& data_dirs);

// The whole help text. When the file is missing or cannot be read, a message says so (naming
// the file and where it was looked for), ENTER is awaited and the result is none.
std::optional<std::string> load_help_text(Context& ctx);

// Opens the help text with the cursor at a character position; the current window is current
// again afterwards.
void show_help_at(Context& ctx, std::size_t position);

}  // namespace vur
