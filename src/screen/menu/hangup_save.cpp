#include "screen/menu/hangup_save.h"

#include <cstdlib>
#include <exception>
#include <new>

#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/new_file.h"
#include "platform/platform_error.h"
#include "platform/system_services.h"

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
  std::string bytes;
  try {
    bytes = format_facts(store);
  } catch (const std::bad_alloc&) {
    throw PlatformError(last.cause() + ": "_cp + out_of_memory_text());
  }
  for (const auto& dir : dirs) {
    const std::filesystem::path stem =
        dir == "." ? std::filesystem::path(kHangupSaveStem) : dir / kHangupSaveStem;
    try {
      // A file of an earlier rescue may not have been looked at yet: it is never replaced.
      return write_new_file(stem, kRuleFileSuffix, bytes);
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
