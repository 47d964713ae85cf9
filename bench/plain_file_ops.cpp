/*
 * Works on files through bare system calls, turning a failed open, stat, read, write or fsync into
 * an exception with the path and the errno text. A scope-bound owner closes the descriptors even
 * then. Counting loads the whole file into one buffer first, while copying streams through one
 * fixed block.
 */
#include "plain_file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace vur::bench {

namespace {

class Fd {
 public:
  // When this constructor throws, the destructor does not run, so close is never called on -1. The
  // mode 0644 matters only when flags include O_CREAT.
  Fd(const std::string& path, int flags) : fd_(::open(path.c_str(), flags, 0644)) {
    if (fd_ < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  }
  ~Fd() { ::close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

std::size_t file_size(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) fail("stat " + path);
  return static_cast<std::size_t>(st.st_size);
}

std::size_t read_and_count_lines(const std::string& path) {
  Fd in(path, O_RDONLY);
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) fail("stat " + path);
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  // Not zero-filled: the read fills it.
  std::unique_ptr<char[]> bytes(new char[size]);
  // One read may return less than asked, so the next continues at done; reaching the end before
  // size bytes counts as a failure.
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::read(in.get(), bytes.get() + done, size - done);
    if (n <= 0) fail("read " + path);
    done += static_cast<std::size_t>(n);
  }
  // Only line ends count: "a\nb" gives 1 and an empty file gives 0.
  std::size_t lines = 0;
  const char* p = bytes.get();
  const char* end = p + size;
  while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p)))) ++lines, ++p;
  return lines;
}

void copy_and_sync(const std::string& from, const std::string& to) {
  constexpr std::size_t kBlock = 1 << 17;  // cp's own block size
  Fd in(from, O_RDONLY);
  Fd out(to, O_WRONLY | O_CREAT | O_TRUNC);
  std::unique_ptr<char[]> block(new char[kBlock]);
  for (;;) {
    const ssize_t n = ::read(in.get(), block.get(), kBlock);
    if (n < 0) fail("read " + from);
    if (n == 0) break;
    // A write may take part of the block: after 100000 of 131072 bytes, the next call starts at
    // 100000 with 31072 left.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out.get(), block.get() + done, n - done);
      if (w < 0) fail("write " + to);
      done += w;
    }
  }
  // write can return with the data still in the page cache; fsync makes the timed work include the
  // disk.
  if (::fsync(out.get()) != 0) fail("fsync " + to);
}

}  // namespace vur::bench
