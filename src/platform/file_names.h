// File names are CP866 inside the program and UTF-8 in the file system; the two meet here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vur {

std::filesystem::path to_fs_path(std::string_view cp866_name);
// The CP866 form of a file-system name; characters without a CP866 form become '?'.
std::string from_fs_path(const std::filesystem::path& path);

// The file a CP866 name stands for when it is opened: the file of that name if there is one;
// otherwise, for a name with '?' placeholders as from_fs_path shows it, the one directory entry
// shown by it (so a picked name whose characters have no CP866 form opens its own file). Else
// the name's own path.
std::filesystem::path existing_fs_path(std::string_view cp866_name);

}  // namespace vur
