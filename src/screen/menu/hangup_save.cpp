#include "screen/menu/hangup_save.h"

#include <cstdlib>
#include <exception>

#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/platform_error.h"

namespace vur {

std::vector<std::filesystem::path> hangup_save_dirs() {
  std::vector<std::filesystem::path> dirs{"."};
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') dirs.emplace_back(home);
  return dirs;
}

std::optional<std::filesystem::path> save_after_hangup(
    const FactStore& store, const std::vector<std::filesystem::path>& dirs) {
  if (store.empty()) return std::nullopt;
  PlatformError last("Не удается записать набор правил"_cp);
  for (const auto& dir : dirs) {
    const std::filesystem::path target =
        dir == "." ? std::filesystem::path(kHangupSaveName) : dir / kHangupSaveName;
    const std::string name = from_fs_path(target);
    if (to_fs_path(name) != target) continue;  // a directory name without a CP866 form
    try {
      write_all(store, name);
      return target;
    } catch (const PlatformError& error) {
      last = error;
    } catch (const std::exception& error) {
      // Whatever goes wrong here, the next directory still gets its chance.
      last = PlatformError(cp866::from_utf8(error.what()));
    }
  }
  throw last;
}

}  // namespace vur
