#include "platform/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/platform_error.h"
#include "platform/system_services.h"

namespace vur {

namespace {

constexpr int kMostNumbers = 1000;

std::filesystem::path numbered(const std::filesystem::path& stem, std::string_view suffix, int n) {
  std::string name = stem.string();
  if (n > 0) name += "-" + std::to_string(n);
  name += suffix;
  return name;
}

}  // namespace

std::filesystem::path write_new_file(const std::filesystem::path& stem, std::string_view suffix,
                                     std::string_view bytes) {
  for (int n = 0; n < kMostNumbers; ++n) {
    const std::filesystem::path path = numbered(stem, suffix, n);
    auto fail = [&](int err) {
      return PlatformError("Не удается записать файл: "_cp + system_error_text(err), 0,
                           from_fs_path(path));
    };
    // O_EXCL: an existing file (or a link of that name) is never written through.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw fail(errno);
    }
    bool written = write_fully(fd, bytes) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && written) {
      written = false;
      err = errno;
    }
    if (!written) {
      ::unlink(path.c_str());
      throw fail(err);
    }
    return path;
  }
  throw PlatformError("Не удается записать файл: все имена заняты"_cp, 0,
                      from_fs_path(numbered(stem, suffix, 0)));
}

}  // namespace vur
