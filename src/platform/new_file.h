// Writing a file that must not replace anything: rescue copies made when the program is stopped.
#pragma once

#include <filesystem>
#include <string_view>

namespace vur {

// Creates a file that did not exist, under the first free one of stem + suffix, stem + "-1" +
// suffix, stem + "-2" + suffix, ..., and writes the bytes into it. Returns its path. Throws
// PlatformError (with the reason) when no such file can be made or written; nothing is left
// behind then.
std::filesystem::path write_new_file(const std::filesystem::path& stem, std::string_view suffix,
                                     std::string_view bytes);

}  // namespace vur
