/*
 * Reads whole files into memory and replaces files through a temporary one. A replacement opens
 * its temporary file in the constructor, gathers data in buffer_ through write(), and takes effect
 * in commit(), which flushes, syncs, closes and renames in that order. The members fd_ and temp_
 * record what still has to be undone: fd_ at -1 and an empty temp_ mean that neither fail() nor
 * the destructor has anything left to clean up.
 */
#include "kb/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/platform_error.h"

namespace vur {

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

std::string system_reason(int err) {
  return cp866::from_utf8(std::strerror(err));
}

// Closes a descriptor when the reading ends, however it ends.
struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

}  // namespace

std::string read_file_bytes(const std::string& cp866_name) {
  const auto path = to_fs_path(cp866_name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw PlatformError("Не удается открыть файл: "_cp + system_reason(errno), 0, cp866_name);
  // Declared after the check above, so the closer holds a valid descriptor, and the throws in the
  // read loop cannot leak it.
  FdCloser closer{fd};
  struct stat st {};
  std::size_t expected = 0;
  // The size is only a first guess for the buffer. If fstat fails or this is not a regular file,
  // it stays 0 and the loop below grows the buffer as data arrives.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) expected = static_cast<std::size_t>(st.st_size);

  std::string bytes;
  bytes.resize(expected + 1);  // one byte more, so the end of the file shows as a short read
  std::size_t filled = 0;
  // A 10-byte file gets an 11-byte buffer: the first read can return 10, the second asks for 1 and
  // returns 0, which ends the loop without growing the buffer.
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() + kBlock);
    ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw PlatformError("Не удается прочитать файл: "_cp + system_reason(errno), 0, cp866_name);
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

FileReplacement::FileReplacement(const std::string& cp866_name)
    : name_(cp866_name), target_(to_fs_path(cp866_name)) {
  std::error_code ec;
  // rename() replaces a link itself, not the file behind it, so the link is resolved before the
  // temporary path is derived from target_.
  if (std::filesystem::is_symlink(target_, ec)) {
    auto resolved = std::filesystem::canonical(target_, ec);
    if (!ec) target_ = resolved;
  }
  const auto directory = target_.parent_path();
  std::random_device random;
  int err = 0;
  for (int attempt = 0; attempt < 50; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    temp_ = directory / ("." + target_.filename().string() + suffix);
    // O_EXCL makes the open fail with EEXIST when the name is taken, so an existing file is never
    // overwritten. That case draws a new suffix, up to 50 times; another error ends the loop at
    // once.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    err = errno;
    if (err != EEXIST) break;
  }
  if (fd_ < 0) {
    temp_.clear();
    throw PlatformError("Не удается создать файл: "_cp + system_reason(err), 0, name_);
  }
  // A replaced file keeps its permissions.
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd_, st.st_mode & 07777);
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

void FileReplacement::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kBlock) flush();
}

void FileReplacement::flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("Ошибка записи в файл: "_cp, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void FileReplacement::commit() {
  flush();
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete content.
  if (::fsync(fd_) != 0) fail("Ошибка записи в файл: "_cp, errno);
  int fd = fd_;
  // Cleared before close(), so that a failing close does not make fail() close the same descriptor
  // again.
  fd_ = -1;
  if (::close(fd) != 0) fail("Ошибка записи в файл: "_cp, errno);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) fail("Не удается заменить файл: "_cp, errno);
  temp_.clear();
}

// Takes the error number as an argument because close() and unlink() may change errno before the
// message is built.
void FileReplacement::fail(const std::string& what, int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  buffer_.clear();
  throw PlatformError(what + system_reason(err), 0, name_);
}

}  // namespace vur
