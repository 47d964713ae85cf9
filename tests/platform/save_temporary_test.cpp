// A save killed before its rename leaves its temporary behind; the next save into the directory
// removes it, and nothing else.
#include "platform/save_temporary.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text_file_save.h"
#include "support/files.h"
#include "support/recording_file_system.h"

namespace vur {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A save in a child process that is killed (SIGKILL) where it would rename its temporary over the
// target; returns the child's id, gone by then.
pid_t save_killed_before_its_rename(const std::string& target) {
  const pid_t child = ::fork();
  if (child == 0) {
    test::RecordingFileSystem files;
    files.before("rename", [] { ::raise(SIGKILL); });
    try {
      save_text_file(target, "new", files);
    } catch (...) {
    }
    ::_exit(0);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  return child;
}

TEST(SaveTemporaries, TheNextSaveRemovesOnlyTheTemporariesWhoseWriterIsGone) {
  test::TempDir dir;
  dir.write("kb.rul", "old");
  const pid_t dead = save_killed_before_its_rename("kb.rul");
  std::vector<std::string> left = names_in(".");
  ASSERT_EQ(left.size(), 2u);
  const std::string stale = left[0];
  ASSERT_EQ(save_temporary_writer(stale), dead) << stale;
  EXPECT_EQ(dir.read("kb.rul"), "old");

  const std::string gone = ".vur-" + std::to_string(dead) + "-";
  // A temporary of a writer that seems gone but holds its lock (a process of another pid
  // namespace): left alone.
  const std::string locked = gone + "Lock3d-other.rul.tmp";
  dir.write(locked, "in use");
  const int lock_fd = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(lock_fd, LOCK_EX), 0);
  // One of a writer that runs but has not taken its lock yet (it does right after the create).
  const std::string unlocked = ".vur-" + std::to_string(::getpid()) + "-Unl0ck-other.rul.tmp";
  dir.write(unlocked, "just made");
  // One of a writer that runs: this process, saving another file at the same time.
  TextFileWriter alive("other.rul");
  alive.write("being written");
  // Names near the pattern, and the pattern on what is no regular file: never ours.
  const std::vector<std::string> foreign = {
      ".vurAb12Cd",                                          // another program's, or an old save's
      gone + "abcdef-kb.rul",                                // no ending
      gone + "abcde-kb.rul.tmp",                             // five letters
      gone + "abc_ef-kb.rul.tmp",                            // a sign among them
      "vur-" + std::to_string(dead) + "-abcdef-kb.rul.tmp",  // not hidden
      ".vur-0" + std::to_string(dead) + "-abcdef-kb.rul.tmp",
      ".vur--abcdef-kb.rul.tmp",
  };
  for (const std::string& name : foreign) dir.write(name, "foreign");
  fs::create_directory(gone + "Dir123-x.tmp");
  ASSERT_EQ(::mkfifo((gone + "F1f0ab-x.tmp").c_str(), 0600), 0);
  fs::create_symlink("kb.rul", gone + "Link12-x.tmp");

  save_text_file("kb.rul", "new");
  EXPECT_EQ(dir.read("kb.rul"), "new");
  left = names_in(".");
  EXPECT_EQ(std::count(left.begin(), left.end(), stale), 0) << "the stale temporary stays";
  EXPECT_EQ(std::count(left.begin(), left.end(), locked), 1);
  EXPECT_EQ(std::count(left.begin(), left.end(), unlocked), 1);
  for (const std::string& name : foreign) EXPECT_EQ(dir.read(name), "foreign") << name;
  EXPECT_TRUE(fs::is_directory(gone + "Dir123-x.tmp"));
  EXPECT_TRUE(fs::is_symlink(gone + "Link12-x.tmp"));
  EXPECT_TRUE(fs::is_fifo(gone + "F1f0ab-x.tmp"));
  // kb.rul, the locked one, the unlocked one, the live writer's, the foreign ones, the directory,
  // the link and the FIFO.
  EXPECT_EQ(left.size(), 1 + 1 + 1 + 1 + foreign.size() + 3);

  alive.commit();
  EXPECT_EQ(dir.read("other.rul"), "being written");
  ::close(lock_fd);
  // Unlocked now, and its writer gone: the next save takes it away.
  save_text_file("kb.rul", "newer");
  EXPECT_FALSE(fs::exists(locked));
}

// A file system on which the files named "...-Others-..." belong to another user.
class OthersFiles : public test::RecordingFileSystem {
 public:
  int open_existing(const fs::path& path, int& fd) override {
    const int err = RecordingFileSystem::open_existing(path, fd);
    if (err == 0 && path.filename().string().find("-Others-") != std::string::npos)
      others_.push_back(fd);
    return err;
  }
  int file_status(int fd, struct stat& out) override {
    const int err = RecordingFileSystem::file_status(fd, out);
    if (std::find(others_.begin(), others_.end(), fd) != others_.end())
      out.st_uid = ::geteuid() + 1;
    return err;
  }
  int close(int fd) override {
    others_.erase(std::remove(others_.begin(), others_.end(), fd), others_.end());
    return RecordingFileSystem::close(fd);
  }

 private:
  std::vector<int> others_;  // the open descriptors of such files
};

TEST(SaveTemporaries, AnotherUsersStaleTemporaryIsLeftAlone) {
  test::TempDir dir;
  const pid_t dead = save_killed_before_its_rename("kb.rul");
  const std::string others = ".vur-" + std::to_string(dead) + "-Others-kb.rul.tmp";
  dir.write(others, "another user's");
  OthersFiles files;
  save_text_file("kb.rul", "new", files);
  EXPECT_EQ(names_in("."), (std::vector<std::string>{others, "kb.rul"}));
}

TEST(SaveTemporaries, TheWriterIsReadOnlyFromANameOfTheExactForm) {
  struct Case {
    const char* name;
    pid_t writer;  // 0: not a temporary
  };
  const Case cases[] = {
      {".vur-1234-aB3dE6-kb.rul.tmp", 1234}, {".vur-7-zzzzzz-.tmp", 7},
      {".vur-1234-aB3dE6kb.rul.tmp", 0},     {".vur-1234-aB3dE6-kb.rul", 0},
      {".vur-12a4-aB3dE6-kb.rul.tmp", 0},    {".vur-1234567890-aB3dE6-kb.rul.tmp", 0},
      {".vur-1234-aB3dE-kb.rul.tmp", 0},     {".vur-1234-aB3d.6-kb.rul.tmp", 0},
      {".vur1234-aB3dE6-kb.rul.tmp", 0},     {".vur-1234.tmp", 0},
  };
  for (const Case& c : cases) {
    const auto writer = save_temporary_writer(c.name);
    if (c.writer == 0)
      EXPECT_FALSE(writer.has_value()) << c.name;
    else
      EXPECT_EQ(writer, c.writer) << c.name;
  }
}

}  // namespace
}  // namespace vur
