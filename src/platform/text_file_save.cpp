#include "platform/text_file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/platform_error.h"
#include "platform/system_services.h"

namespace vur {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& cp866_name, int err) {
  throw PlatformError("Не удается записать файл: "_cp + system_error_text(err), 0, cp866_name);
}

fs::path resolved_target(const std::string& cp866_name) {
  fs::path target = to_fs_path(cp866_name);
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) return resolved;
  }
  return target;
}

mode_t mode_for(const fs::path& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void save_text_file(const std::string& cp866_name, std::string_view bytes) {
  const fs::path target = resolved_target(cp866_name);
  if (target.filename().empty()) fail(cp866_name, EISDIR);
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) fail(cp866_name, errno);

  // The permission bits are kept where the file system allows it; some (FAT) do not.
  (void)::fchmod(fd, mode_for(target));
  int err = 0;
  if (!write_fully(fd, bytes) || ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    fail(cp866_name, err);
  }
}

}  // namespace vur
