#include "platform/file_names.h"

#include "platform/cp866.h"

namespace vur {

std::filesystem::path to_fs_path(std::string_view cp866_name) {
  return std::filesystem::path(cp866::to_utf8(cp866_name));
}

std::string from_fs_path(const std::filesystem::path& path) {
  std::string utf8 = path.string();
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = cp866::decode_utf8(utf8, i);
    auto b = cp866::from_unicode(cp);
    out += b ? static_cast<char>(*b) : '?';
  }
  return out;
}

}  // namespace vur
