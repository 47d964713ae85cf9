/*
 * Logs file system calls and passes them on to the real file system, with hooks for a test to step
 * in. Each override first hands its name and arguments to record, and a non-zero result keeps the
 * real call from being made, except in close. Descriptors are mapped to paths when a file is
 * created or opened and forgotten on close, so that calls taking only a descriptor can be logged
 * under a file name.
 */
#include "support/recording_file_system.h"

#include "platform/save_temporary.h"

namespace vur::test {

namespace fs = std::filesystem;

int RecordingFileSystem::record(const std::string& call, const std::string& arguments) {
  calls_.push_back(call + " " + arguments);
  // The action runs after the call is logged but before the failures are looked up, so an action
  // may itself call fail_next for this very call.
  if (auto action = actions_.find(call); action != actions_.end()) action->second();
  auto failure = failures_.find(call);
  if (failure == failures_.end() || failure->second.empty()) return 0;
  // Failures are used up in the order they were queued, one per call: after fail_next("write",
  // EIO) and fail_next("write", ENOSPC), the first write gets EIO, the second ENOSPC and the third
  // goes through.
  const int err = failure->second.front();
  failure->second.erase(failure->second.begin());
  return err;
}

std::string RecordingFileSystem::shown(const fs::path& path) const {
  const std::string name = path.filename().string();
  // A path ending in a slash has an empty filename and is shown whole.
  if (name.empty()) return path.string();
  return save_temporary_writer(name) ? "TEMP" : name;
}

std::string RecordingFileSystem::shown(int fd) const {
  const auto file = open_.find(fd);
  // A descriptor not opened through this object, or already closed, is shown by number, such as
  // "fd7".
  return file == open_.end() ? "fd" + std::to_string(fd) : shown(file->second);
}

int RecordingFileSystem::status(const fs::path& path, bool follow_links, struct stat& out) {
  // The two variants are logged under different names, so a test can fail one without the other.
  if (const int err = record(follow_links ? "stat" : "lstat", shown(path))) return err;
  return real_.status(path, follow_links, out);
}

int RecordingFileSystem::resolve_links(const fs::path& path, fs::path& out) {
  if (const int err = record("realpath", shown(path))) return err;
  return real_.resolve_links(path, out);
}

int RecordingFileSystem::create_new(const fs::path& path, mode_t mode, int& fd) {
  if (const int err = record("create", shown(path))) return err;
  const int err = real_.create_new(path, mode, fd);
  if (err == 0) {
    open_[fd] = path;
    // Kept after the file is renamed or removed, until another temporary is created.
    if (save_temporary_writer(path.filename().string())) last_temporary_ = path;
  }
  return err;
}

int RecordingFileSystem::open_existing(const fs::path& path, int& fd) {
  if (const int err = record("open", shown(path))) return err;
  const int err = real_.open_existing(path, fd);
  if (err == 0) open_[fd] = path;
  return err;
}

int RecordingFileSystem::try_lock(int fd) {
  if (const int err = record("lock", shown(fd))) return err;
  return real_.try_lock(fd);
}

int RecordingFileSystem::file_status(int fd, struct stat& out) {
  if (const int err = record("fstat", shown(fd))) return err;
  return real_.file_status(fd, out);
}

int RecordingFileSystem::set_mode(int fd, mode_t mode) {
  if (const int err = record("chmod", shown(fd))) return err;
  return real_.set_mode(fd, mode);
}

int RecordingFileSystem::write(int fd, std::string_view bytes) {
  if (const int err = record("write", shown(fd) + " " + std::string(bytes))) return err;
  return real_.write(fd, bytes);
}

int RecordingFileSystem::truncate(int fd) {
  if (const int err = record("truncate", shown(fd))) return err;
  return real_.truncate(fd);
}

void RecordingFileSystem::start_write_back(int fd, off_t from, off_t length) {
  // There is no result to return, so a requested failure merely skips the real call.
  if (record("write-back", shown(fd)) == 0) real_.start_write_back(fd, from, length);
}

int RecordingFileSystem::sync(int fd) {
  if (const int err = record("fsync", shown(fd))) return err;
  return real_.sync(fd);
}

int RecordingFileSystem::close(int fd) {
  // The name is taken before the entry is erased; afterwards the log would show only the number.
  // The entry goes even if the close fails, since the system may give the same number to the next
  // file.
  const std::string name = shown(fd);
  open_.erase(fd);
  // A failed close closes the descriptor all the same, as close(2) does.
  const int err = record("close", name);
  const int real_err = real_.close(fd);
  // A requested error takes precedence over the real one.
  return err != 0 ? err : real_err;
}

int RecordingFileSystem::rename(const fs::path& from, const fs::path& to) {
  if (const int err = record("rename", shown(from) + " " + shown(to))) return err;
  return real_.rename(from, to);
}

int RecordingFileSystem::link(const fs::path& from, const fs::path& to) {
  if (const int err = record("link", shown(from) + " " + shown(to))) return err;
  return real_.link(from, to);
}

int RecordingFileSystem::sync_directory(const fs::path& dir) {
  // Directories are logged by their path as given, not by the last name alone.
  if (const int err = record("fsync-dir", dir.string())) return err;
  return real_.sync_directory(dir);
}

int RecordingFileSystem::remove(const fs::path& path) {
  if (const int err = record("remove", shown(path))) return err;
  return real_.remove(path);
}

int RecordingFileSystem::list_directory(const fs::path& dir, std::vector<std::string>& names) {
  if (const int err = record("list", dir.string())) return err;
  return real_.list_directory(dir, names);
}

}  // namespace vur::test
