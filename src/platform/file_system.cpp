/*
 * Implements FileSystem over POSIX calls and turns each failure into an errno value for the
 * caller. Descriptors pass through as plain ints, so whoever opened one through create_new or
 * open_existing must close it; streams and descriptors opened for a method's own use are closed
 * before it returns.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/system_services.h"

namespace vur {

namespace {

namespace fs = std::filesystem;

struct DirectoryCloser {
  void operator()(DIR* stream) const { ::closedir(stream); }
};

// The argument is evaluated first, so errno is still that of the call just made; nothing may run
// between the two.
int result(bool done) {
  return done ? 0 : errno;
}

class RealFileSystem final : public FileSystem {
 public:
  int status(const fs::path& path, bool follow_links, struct stat& out) override {
    return result((follow_links ? ::stat(path.c_str(), &out) : ::lstat(path.c_str(), &out)) == 0);
  }

  int resolve_links(const fs::path& path, fs::path& out) override {
    // With a null buffer realpath allocates the result by malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) return errno;
    out = resolved.get();
    return 0;
  }

  int create_new(const fs::path& path, mode_t mode, int& fd) override {
    // O_EXCL makes the check and the creation one step, so two callers can't both create the name.
    // The umask can still clear bits of mode.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    return result(fd >= 0);
  }

  int open_existing(const fs::path& path, int& fd) override {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    return result(fd >= 0);
  }

  int try_lock(int fd) override {
    for (;;) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
      // EINTR means a signal arrived before the lock was decided, so the call is repeated;
      // EWOULDBLOCK goes back to the caller.
      if (errno != EINTR) return errno;
    }
  }

  int file_status(int fd, struct stat& out) override { return result(::fstat(fd, &out) == 0); }

  int set_mode(int fd, mode_t mode) override { return result(::fchmod(fd, mode) == 0); }

  int write(int fd, std::string_view bytes) override { return result(write_fully(fd, bytes)); }

  int truncate(int fd) override {
    // ftruncate leaves the file position alone. Without the lseek, a write after 100 earlier bytes
    // would start at offset 100 and leave a hole of zeros before it.
    return result(::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0);
  }

  void start_write_back(int fd, off_t from, off_t length) override {
    (void)::sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE);
  }

  int sync(int fd) override { return result(::fsync(fd) == 0); }

  int close(int fd) override { return result(::close(fd) == 0); }

  int rename(const fs::path& from, const fs::path& to) override {
    return result(::rename(from.c_str(), to.c_str()) == 0);
  }

  int link(const fs::path& from, const fs::path& to) override {
    return result(::link(from.c_str(), to.c_str()) == 0);
  }

  int sync_directory(const fs::path& dir) override {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    // Kept before close, which may change errno.
    const int err = result(::fsync(fd) == 0);
    ::close(fd);
    return err;
  }

  int remove(const fs::path& path) override { return result(::unlink(path.c_str()) == 0); }

  int list_directory(const fs::path& dir, std::vector<std::string>& names) override {
    std::unique_ptr<DIR, DirectoryCloser> stream(::opendir(dir.c_str()));
    if (!stream) return errno;
    names.clear();
    for (;;) {
      // readdir returns null both at the end and on an error, and leaves errno alone at the end.
      // Cleared before each call, errno is therefore 0 for a complete list; after an error names
      // holds the entries read so far.
      errno = 0;
      const dirent* entry = ::readdir(stream.get());
      if (entry == nullptr) return errno;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
  }
};

}  // namespace

FileSystem& real_file_system() {
  // Stateless, so one for the whole program is no shared state.
  static RealFileSystem files;
  return files;
}

}  // namespace vur
