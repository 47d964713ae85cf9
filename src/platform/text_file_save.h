// Writing a whole file so that a failure never leaves it truncated: the bytes go to a temporary
// file in the same directory, which then replaces the target in one rename.
#pragma once

#include <string>
#include <string_view>

#include "platform/text_encoding.h"

namespace vur {

// Writes bytes as the file cp866_name, created or replaced. Only a regular file is replaced: a
// symbolic link is followed to the regular file it leads to, which keeps its permission bits; a
// link that leads nowhere, a directory, a device, a FIFO or a socket is refused. Throws
// PlatformError with the reason when it cannot; the old file is then left as it was.
void save_text_file(const std::string& cp866_name, std::string_view bytes);

// Writes a CP866 text the same way, in the encoding the file being replaced has on disk (see
// guess_encoding); a new file is CP866. Returns the encoding written.
TextEncoding save_text_in_its_encoding(const std::string& cp866_name, std::string_view cp866_text);

}  // namespace vur
