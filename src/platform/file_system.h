// The file-system calls a save makes, one function each, so that a test can record their order
// and make any one of them fail the way a full, read-only or vanished file system does. The
// saves take one by reference and use the real one unless told otherwise.
//
// Every call returns 0, or the errno value of its failure; none throws. The real file system holds
// no state and may be used from any number of threads at once; an implementation made for a test
// says what it allows.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vur {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // stat, or lstat when the last link is not followed.
  virtual int status(const std::filesystem::path& path, bool follow_links, struct stat& out) = 0;
  // The path with every symbolic link followed (realpath).
  virtual int resolve_links(const std::filesystem::path& path, std::filesystem::path& out) = 0;
  // Creates a file that does not exist yet (EEXIST when the name is taken, a link too) and opens
  // it for writing; fd is its descriptor.
  virtual int create_new(const std::filesystem::path& path, mode_t mode, int& fd) = 0;
  // Opens an existing file for reading without following a last link and without waiting (a
  // FIFO); fd is its descriptor.
  virtual int open_existing(const std::filesystem::path& path, int& fd) = 0;
  // An exclusive lock of the open file, held until its descriptor is closed. EWOULDBLOCK when
  // another open of the file holds it: the caller never waits.
  virtual int try_lock(int fd) = 0;
  virtual int file_status(int fd, struct stat& out) = 0;
  virtual int set_mode(int fd, mode_t mode) = 0;
  // Every byte, after interrupted and partial writes.
  virtual int write(int fd, std::string_view bytes) = 0;
  // Empties the file and sets the position back to its start.
  virtual int truncate(int fd) = 0;
  // Asks the kernel to start writing the range to the disk; only a hint, so it reports nothing.
  virtual void start_write_back(int fd, off_t from, off_t length) = 0;
  // fsync: the file's bytes are on the disk.
  virtual int sync(int fd) = 0;
  virtual int close(int fd) = 0;
  // Puts the file in the place of to, replacing what is there, in one step.
  virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // A second name for the file; EEXIST when to is taken (nothing is ever replaced).
  virtual int link(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // fsync of the directory: the names it holds are on the disk.
  virtual int sync_directory(const std::filesystem::path& dir) = 0;
  // unlink: removes one name (never a directory).
  virtual int remove(const std::filesystem::path& path) = 0;
  // The names in the directory, without "." and "..".
  virtual int list_directory(const std::filesystem::path& dir, std::vector<std::string>& names) = 0;
};

// The operating system's file system.
FileSystem& real_file_system();

}  // namespace vur
