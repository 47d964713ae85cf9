// Writing a file that must not replace anything: rescue copies made when the program is stopped.
// Safe to call from several threads at once: two calls never take the same name.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/file_system.h"

namespace vur {

// Creates a file that did not exist, under the first free one of stem + suffix, stem + "-1" +
// suffix, stem + "-2" + suffix, ..., and writes the bytes into it. Returns its path. The bytes go
// to a temporary file first (see save_temporary.h), which gets the free name only once it is
// whole and synced, so the name never stands for a part of the bytes, not even when the program
// is killed; on a file system without hard links the file is written under its name directly.
// Throws PlatformError (with the reason and the name) when no such file can be made or written;
// nothing is left behind then.
std::filesystem::path write_new_file(const std::filesystem::path& stem, std::string_view suffix,
                                     std::string_view bytes,
                                     FileSystem& files = real_file_system());

}  // namespace vur
