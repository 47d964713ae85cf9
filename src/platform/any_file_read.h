// Reading a file named on a command line: besides a regular file, anything that gives bytes until
// its end (a pipe, a FIFO, a terminal, /dev/stdin, the /dev/fd/N of a process substitution).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/system_services.h"

namespace vur {

// The whole contents. A regular file is read as read_file_at reads it; any other file but a
// directory is read until its end, waiting for its writer as long as it takes. Throws
// PlatformError (with shown_name, CP866, and the reason) when it cannot be opened or read, or
// holds more than the limit.
std::string read_any_file(const std::filesystem::path& path, const std::string& shown_name,
                          std::size_t limit = kFileSizeLimit);

}  // namespace vur
