// Reading, identifying and removing files, and the reasons of failed system calls as texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform_error.h"

namespace vur {

// The reason of a failed system call (an errno value) as a CP866 text for the user.
std::string system_error_text(int err);

// Reasons of failures that are no errno value.
std::string not_a_regular_file_text();
std::string out_of_memory_text();
// "Не удается прочитать файл: недостаточно памяти" about the file (shown_name: CP866).
OutOfMemoryError unreadable_for_memory(const std::string& shown_name);

// No file the program reads may be larger: far above any rule set, and a failed read of a file
// that is too large for the memory there is never ends the program either.
inline constexpr std::size_t kFileSizeLimit = std::size_t{1} << 30;

// The whole regular file as one string of bytes. Throws PlatformError (with the file name and
// the reason) when it cannot be read, is no regular file (a device or a FIFO), is larger than
// the limit or does not fit into memory.
std::string read_text_file(const std::string& cp866_name);
// The same for a file-system path (one that may have no CP866 form); shown_name (CP866) is the
// name an error carries.
std::string read_file_at(const std::filesystem::path& path, const std::string& shown_name,
                         std::size_t limit = kFileSizeLimit);
// A regular file read from its start to its end in pieces of the caller's choosing, with the
// checks of read_file_at: the open refuses what read_file_at refuses, and a read that takes the
// file past the limit throws. Never holds more of the file than the piece being read.
class FileReader {
 public:
  FileReader(const std::filesystem::path& path, const std::string& shown_name,
             std::size_t limit = kFileSizeLimit);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Reads up to size bytes to out (size > 0); 0 at the end of the file. Throws PlatformError.
  std::size_t read(char* out, std::size_t size);
  // The size the file said it had when it was opened (a file may grow or lie).
  std::size_t size_at_open() const { return size_at_open_; }

 private:
  PlatformError failure(const std::string& reason) const;
  std::string too_big_text() const;

  int fd_ = -1;
  std::string shown_name_;
  std::size_t limit_;
  std::size_t size_at_open_ = 0;
  std::size_t done_ = 0;
};

// Which file a name stands for (its links followed), and in which state: equal identities are
// the same file with the same contents as far as its size and modification time tell.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};
// None when the name stands for no file.
std::optional<FileIdentity> file_identity(const std::string& cp866_name);

// Writes every byte to the file descriptor, going on after interrupted and partial writes. False
// when a write fails; errno then tells why.
bool write_fully(int fd, std::string_view bytes);
// Removes the file; a missing file is no error. False when the file is there but could not be
// removed (never throws, so a scope guard may call it).
bool delete_file(const std::string& cp866_name);
}  // namespace vur
