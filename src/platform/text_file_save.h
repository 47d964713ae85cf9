// Writing a whole file so that a failure never leaves it truncated: the bytes go to a temporary
// file in the same directory, which then replaces the target in one rename.
#pragma once

#include <string>
#include <string_view>

namespace vur {

// Writes bytes as the file cp866_name (created or replaced; a symbolic link is followed, so the
// file it points to is replaced; an existing file keeps its permission bits). Throws
// PlatformError with the reason when it cannot; the old file is then left as it was.
void save_text_file(const std::string& cp866_name, std::string_view bytes);

}  // namespace vur
