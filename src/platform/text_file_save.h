// Writing a whole file so that a failure never leaves it truncated: the bytes go to a temporary
// file in the same directory (see save_temporary.h), which is synced and then replaces the target
// in one rename, after which the directory is synced. Every file-system call goes through a
// FileSystem, the real one unless a test hands in its own.
//
// Thread safety: saves of different files, or of one file from several threads, may run at
// once (each has its own temporary; the last rename wins). One TextFileWriter is used by one
// thread at a time, except as encoding_at_start and encoding_on_disk say.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/text_encoding.h"

namespace vur {

// Writes bytes as the file cp866_name, created or replaced. Only a regular file is replaced: a
// symbolic link is followed to the regular file it leads to, which keeps its permission bits; a
// link that leads nowhere, a directory, a device, a FIFO or a socket is refused. Throws
// PlatformError with the reason when it cannot; the old file is then left as it was.
void save_text_file(const std::string& cp866_name, std::string_view bytes,
                    FileSystem& files = real_file_system());

// Writes a CP866 text the same way, in the encoding the file being replaced has on disk (see
// guess_encoding); a new file is CP866. Returns the encoding written.
TextEncoding save_text_in_its_encoding(const std::string& cp866_name, std::string_view cp866_text);

// The same save for bytes handed in pieces: they go to the temporary file as they come, and
// commit puts it in the target's place. Until then, and whenever anything fails, the target is
// left as it was; a writer destroyed uncommitted (an error thrown part-way) removes its
// temporary file. Every failure throws PlatformError naming cp866_name.
class TextFileWriter {
 public:
  // Checks the target as save_text_file does, removes the temporaries that saves killed before
  // their rename left in its directory, and creates its own.
  explicit TextFileWriter(const std::string& cp866_name, FileSystem& files = real_file_system());
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // The encoding the file being replaced has on disk (see guess_encoding); CP866 for a new file
  // or one that cannot be read.
  TextEncoding encoding_on_disk() const;
  // The same guess over the first bytes only: at once, and the same as encoding_on_disk for
  // nearly every file (a CP866 file shows itself in its first line with a letter). May be called
  // while encoding_on_disk runs on another thread.
  TextEncoding encoding_at_start() const;
  // Appends bytes to the temporary file.
  void write(std::string_view bytes);
  // Drops every byte written so far.
  void rewind();
  // Syncs the temporary file, renames it over the target and syncs the directory.
  void commit();

 private:
  [[noreturn]] void fail(int err);
  void discard();

  FileSystem& files_;
  std::string name_;
  std::filesystem::path target_;
  std::optional<mode_t> mode_;  // of the file replaced
  std::filesystem::path dir_;
  std::filesystem::path temp_;
  int fd_ = -1;
  std::size_t written_ = 0;
  std::size_t flushed_ = 0;  // the bytes whose write-back to the disk has been started
};

}  // namespace vur
