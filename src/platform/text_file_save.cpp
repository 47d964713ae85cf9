#include "platform/text_file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/platform_error.h"
#include "platform/system_services.h"

namespace vur {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail_with(const std::string& cp866_name, const std::string& reason) {
  throw PlatformError("Не удается записать файл: "_cp + reason, 0, cp866_name);
}

[[noreturn]] void fail(const std::string& cp866_name, int err) {
  fail_with(cp866_name, system_error_text(err));
}

// The file a save replaces: its path after the symbolic links, and its permission bits when it
// exists already.
struct Target {
  fs::path path;
  std::optional<mode_t> mode;
};

Target save_target(const std::string& cp866_name) {
  Target target{to_fs_path(cp866_name), std::nullopt};
  if (target.path.filename().empty()) fail(cp866_name, EISDIR);
  struct stat st {};
  if (::lstat(target.path.c_str(), &st) != 0) {
    if (errno == ENOENT) return target;  // a new file
    fail(cp866_name, errno);
  }
  if (S_ISLNK(st.st_mode)) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(target.path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) {
      if (errno == ENOENT) fail_with(cp866_name, "ссылка ведет на несуществующий файл"_cp);
      fail(cp866_name, errno);
    }
    target.path = resolved.get();
    if (::stat(target.path.c_str(), &st) != 0) fail(cp866_name, errno);
  }
  if (S_ISDIR(st.st_mode)) fail(cp866_name, EISDIR);
  if (!S_ISREG(st.st_mode)) fail_with(cp866_name, not_a_regular_file_text());
  target.mode = st.st_mode & 07777;
  return target;
}

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// After the rename the directory entry is made durable too. A file system that cannot sync a
// directory has the file in place all the same, so a failure here is no failed save.
void sync_directory(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

void write_replacing(const std::string& cp866_name, const Target& target, std::string_view bytes) {
  const fs::path dir = target.path.has_parent_path() ? target.path.parent_path() : fs::path(".");
  // A short temporary name, so that every name the file system allows can be saved.
  std::string temp = (dir / ".vurXXXXXX").string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) fail(cp866_name, errno);

  // The permission bits are kept where the file system allows it; some (FAT) do not.
  (void)::fchmod(fd, target.mode.value_or(new_file_mode()));
  int err = 0;
  if (!write_fully(fd, bytes) || ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), target.path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    fail(cp866_name, err);
  }
  sync_directory(dir);
}

// The encoding of the regular file at path, read in pieces; CP866 when it cannot be read.
TextEncoding encoding_on_disk(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return TextEncoding::cp866;
  EncodingGuess guess;
  std::array<char, 1 << 16> piece{};
  bool read_fully = true;
  for (;;) {
    const ssize_t n = ::read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read_fully = false;
    if (n <= 0) break;
    guess.feed(std::string_view(piece.data(), static_cast<std::size_t>(n)));
  }
  ::close(fd);
  return read_fully ? guess.result() : TextEncoding::cp866;
}

}  // namespace

void save_text_file(const std::string& cp866_name, std::string_view bytes) {
  write_replacing(cp866_name, save_target(cp866_name), bytes);
}

TextEncoding save_text_in_its_encoding(const std::string& cp866_name, std::string_view cp866_text) {
  const Target target = save_target(cp866_name);
  const TextEncoding encoding = target.mode ? encoding_on_disk(target.path) : TextEncoding::cp866;
  write_replacing(cp866_name, target, encode_text(cp866_text, encoding));
  return encoding;
}

}  // namespace vur
