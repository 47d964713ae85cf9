// File names are CP866 inside the program and UTF-8 in the file system; the two meet here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vur {

std::filesystem::path to_fs_path(std::string_view cp866_name);
// The CP866 form of a file-system name; characters without a CP866 form become '?'.
std::string from_fs_path(const std::filesystem::path& path);

}  // namespace vur
