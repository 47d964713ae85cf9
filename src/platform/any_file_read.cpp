/*
 * Reads a whole file into a string: a regular file goes to read_file_at, anything else but a
 * directory is read in pieces until its end. The descriptor is closed however the function is
 * left.
 */
#include "platform/any_file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/cp866.h"

namespace vur {

namespace {

PlatformError read_failure(const std::string& shown_name, const std::string& reason) {
  return PlatformError("Не удается прочитать файл: "_cp + reason, 0, shown_name);
}

// Closes the descriptor on every way out.
struct OpenFile {
  int fd;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string read_any_file(const std::filesystem::path& path, const std::string& shown_name,
                          std::size_t limit) {
  struct stat st {};
  // A failed stat is not reported here but left to open, which supplies the reason.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return read_file_at(path, shown_name, limit);
  // Blocking on purpose: the writer of a FIFO may come later.
  OpenFile file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) throw read_failure(shown_name, system_error_text(errno));
  if (::fstat(file.fd, &st) != 0) throw read_failure(shown_name, system_error_text(errno));
  // Opening a directory for reading succeeds, so it has to be refused separately.
  if (S_ISDIR(st.st_mode)) throw read_failure(shown_name, system_error_text(EISDIR));
  std::string text;
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  try {
    for (;;) {
      const std::size_t used = text.size();
      text.resize(used + kPiece);
      const ssize_t n = ::read(file.fd, text.data() + used, kPiece);
      if (n < 0) {
        // Drops the room that was not filled, so a retry after EINTR starts from the same length.
        text.resize(used);
        if (errno == EINTR) continue;
        throw read_failure(shown_name, system_error_text(errno));
      }
      text.resize(used + static_cast<std::size_t>(n));
      if (n == 0) break;
      // Tested after each piece, so at most 64 KiB beyond the limit are held; exactly the limit is
      // accepted.
      if (text.size() > limit) throw read_failure(shown_name, "файл слишком велик"_cp);
    }
  } catch (const std::bad_alloc&) {
    throw unreadable_for_memory(shown_name);
  }
  return text;
}

}  // namespace vur
