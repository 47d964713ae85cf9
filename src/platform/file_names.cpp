/*
 * Converts names between CP866 and UTF-8 paths. The way back loses characters, so existing_fs_path
 * finds a file by converting each directory entry to CP866 and comparing it with the name shown.
 */
#include "platform/file_names.h"

#include <optional>
#include <system_error>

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

std::filesystem::path existing_fs_path(std::string_view cp866_name) {
  namespace fs = std::filesystem;
  const fs::path path = to_fs_path(cp866_name);
  std::error_code ec;
  // symlink_status doesn't follow a last link, so a dangling link also counts as existing.
  if (fs::exists(fs::symlink_status(path, ec)) || cp866_name.find('?') == std::string_view::npos)
    return path;
  const std::string shown = from_fs_path(path.filename());
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::optional<fs::path> found;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (from_fs_path(it->path().filename()) != shown) continue;
    if (found) return path;  // two files look the same: neither is taken for the other
    // Iterating "." yields "./name"; a name given without a directory gets a path without one.
    found = path.has_parent_path() ? it->path() : it->path().filename();
  }
  return found.value_or(path);
}

}  // namespace vur
