// Whole-file reading and all-or-nothing file replacement for rule files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vur {

// The bytes of the file. Throws PlatformError (with the file name) when it cannot be read.
std::string read_file_bytes(const std::string& cp866_name);

// Writes a new content for a file into a temporary file beside it, and only commit() puts it in
// place (by renaming it over the target), so a failure half-way never leaves a truncated file:
// the old one stays as it was and the temporary file is removed. A symbolic link as the target is
// followed, so the file it points to is replaced and the link kept.
class FileReplacement {
 public:
  // Throws PlatformError when the temporary file cannot be created.
  explicit FileReplacement(const std::string& cp866_name);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Buffered; throws PlatformError when the data cannot be written.
  void write(std::string_view bytes);
  // Flushes, syncs and renames the temporary file over the target. Throws PlatformError.
  void commit();

 private:
  void flush();
  [[noreturn]] void fail(const std::string& what, int err);

  std::string name_;  // CP866, for the messages
  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  std::string buffer_;
};

}  // namespace vur
