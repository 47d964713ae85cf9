// A file system for tests: the real one, with every call recorded in order and any call made to
// fail (or something else done first) on request. One thread at a time.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vur::test {

class RecordingFileSystem : public FileSystem {
 public:
  // The calls so far, each as its name and its arguments: a file by its name alone, a save's
  // temporary as TEMP, written bytes as they are ("write TEMP new", "rename TEMP kb.rul").
  const std::vector<std::string>& calls() const { return calls_; }
  // The path of the last temporary created.
  const std::filesystem::path& last_temporary() const { return last_temporary_; }
  // The next call of that name fails with err and is not made.
  void fail_next(const std::string& call, int err) { failures_[call].push_back(err); }
  // The action runs before every call of that name.
  void before(const std::string& call, std::function<void()> action) {
    actions_[call] = std::move(action);
  }

  int status(const std::filesystem::path& path, bool follow_links, struct stat& out) override;
  int resolve_links(const std::filesystem::path& path, std::filesystem::path& out) override;
  int create_new(const std::filesystem::path& path, mode_t mode, int& fd) override;
  int open_existing(const std::filesystem::path& path, int& fd) override;
  int try_lock(int fd) override;
  int file_status(int fd, struct stat& out) override;
  int set_mode(int fd, mode_t mode) override;
  int write(int fd, std::string_view bytes) override;
  int truncate(int fd) override;
  void start_write_back(int fd, off_t from, off_t length) override;
  int sync(int fd) override;
  int close(int fd) override;
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int link(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int sync_directory(const std::filesystem::path& dir) override;
  int remove(const std::filesystem::path& path) override;
  int list_directory(const std::filesystem::path& dir, std::vector<std::string>& names) override;

 private:
  // Records the call; an error to fail it with, or 0 to make it.
  int record(const std::string& call, const std::string& arguments);
  std::string shown(const std::filesystem::path& path) const;
  std::string shown(int fd) const;

  FileSystem& real_ = real_file_system();
  std::vector<std::string> calls_;
  std::map<std::string, std::vector<int>> failures_;
  std::map<std::string, std::function<void()>> actions_;
  std::map<int, std::filesystem::path> open_;
  std::filesystem::path last_temporary_;
};

}  // namespace vur::test
