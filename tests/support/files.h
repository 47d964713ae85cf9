// Test helpers that need no screen: CP866 texts, fixture files and a temporary directory.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <string>

namespace vur::test {

// UTF-8 to CP866, for comparing store contents.
std::string cp(const std::string& utf8);
// The text repeated n times.
std::string repeat(const std::string& text, int n);
// The bytes of a file below tests/fixtures, e.g. fixture_bytes("kb/known_store.rul").
std::string fixture_bytes(const std::string& relative_path);

// A fresh temporary directory that becomes the current directory for the test's lifetime.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes bytes to a file in the directory.
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// Lets files grow only to the given size while it lives, like a full disk: a write beyond it
// fails with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_handler_)(int);
};

}  // namespace vur::test
