#include "platform/system_services.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/platform_error.h"

extern char** environ;

namespace vur {

// The common reasons in Russian, the others as the C library words them.
std::string system_error_text(int err) {
  switch (err) {
    case ENOENT:
      return "нет такого файла или каталога"_cp;
    case EACCES:
    case EPERM:
      return "нет доступа"_cp;
    case EISDIR:
      return "это каталог"_cp;
    case ENOTDIR:
      return "часть пути не является каталогом"_cp;
    case ENOSPC:
      return "нет места на диске"_cp;
    case EROFS:
      return "файловая система только для чтения"_cp;
    case ELOOP:
      return "имя файла - символическая ссылка"_cp;
    case EFBIG:
      return "файл слишком велик"_cp;
    case ENAMETOOLONG:
      return "слишком длинное имя файла"_cp;
    default:
      return cp866::from_utf8(std::strerror(err));
  }
}

std::string not_a_regular_file_text() {
  return "это не обычный файл"_cp;
}

std::string out_of_memory_text() {
  return "недостаточно памяти"_cp;
}

OutOfMemoryError unreadable_for_memory(const std::string& shown_name) {
  return OutOfMemoryError("Не удается прочитать файл: "_cp + out_of_memory_text(), 0, shown_name);
}

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// While a child runs, Ctrl-C and Ctrl-\ typed at the terminal are meant for the child: the shell
// itself ignores them until the child has ended.
class InterruptsIgnored {
 public:
  InterruptsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_int_);
    sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  ~InterruptsIgnored() {
    sigaction(SIGINT, &saved_int_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
  }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

 private:
  struct sigaction saved_int_ {};
  struct sigaction saved_quit_ {};
};

// Hands the terminal to a child and takes it back, the screen redrawn, however the run ends.
class TerminalHandedOver {
 public:
  explicit TerminalHandedOver(TerminalLender& screen) : screen_(screen) { screen_.lend_terminal(); }
  ~TerminalHandedOver() {
    try {
      screen_.take_terminal_back();
    } catch (...) {
    }
  }
  TerminalHandedOver(const TerminalHandedOver&) = delete;
  TerminalHandedOver& operator=(const TerminalHandedOver&) = delete;

 private:
  TerminalLender& screen_;
};

struct Spawned {
  pid_t pid = -1;
  int error = 0;  // errno of a failed start
};

// Starts argv[0] (looked up on PATH) with the arguments as they are. The child gets the default
// handling of the signals the shell may have changed, and an empty signal mask.
Spawned spawn(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions) {
  Spawned result;
  if (argv.empty() || argv[0].empty()) {
    result.error = ENOENT;
    return result;
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD})
    sigaddset(&defaults, sig);
  sigset_t empty_mask;
  sigemptyset(&empty_mask);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty_mask);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  result.error = posix_spawnp(&result.pid, args[0], actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (result.error != 0) result.pid = -1;
  return result;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

std::string read_text_file(const std::string& cp866_name) {
  return read_file_at(existing_fs_path(cp866_name), cp866_name);
}

FileReader::FileReader(const std::filesystem::path& path, const std::string& shown_name,
                       std::size_t limit)
    : shown_name_(shown_name), limit_(limit) {
  // Not blocking: a FIFO is refused below instead of waiting for a writer.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) throw failure(system_error_text(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw failure(system_error_text(errno));
  if (S_ISDIR(st.st_mode)) throw failure(system_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) throw failure(not_a_regular_file_text());
  if (static_cast<std::uintmax_t>(st.st_size) > limit_) throw failure(too_big_text());
  size_at_open_ = static_cast<std::size_t>(st.st_size);
  fd_ = fd.release();
}

FileReader::~FileReader() {
  ::close(fd_);
}

std::string FileReader::too_big_text() const {
  return "файл больше "_cp + (limit_ >= (std::size_t{1} << 20)
                                  ? std::to_string(limit_ >> 20) + " МБ"_cp
                                  : std::to_string(limit_) + " байт"_cp);
}

PlatformError FileReader::failure(const std::string& reason) const {
  return PlatformError("Не удается прочитать файл: "_cp + reason, 0, shown_name_);
}

std::size_t FileReader::read(char* out, std::size_t size) {
  for (;;) {
    // One byte past the limit is enough to know the file is too large.
    const std::size_t room = limit_ - std::min(limit_, done_) + 1;
    const ssize_t n = ::read(fd_, out, std::min(size, room));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw failure(system_error_text(errno));
    }
    done_ += static_cast<std::size_t>(n);
    if (done_ > limit_) throw failure(too_big_text());
    return static_cast<std::size_t>(n);
  }
}

std::string read_file_at(const std::filesystem::path& path, const std::string& shown_name,
                         std::size_t limit) {
  FileReader file(path, shown_name, limit);
  // In pieces, so that a file whose size is not what it claims (one that grows, or a sparse one
  // past the memory there is) never has its whole size reserved at once.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::string text;
  std::size_t used = 0;
  try {
    for (;;) {
      text.resize(used + kPiece);
      const std::size_t n = file.read(text.data() + used, kPiece);
      if (n == 0) break;
      used += n;
    }
    text.resize(used);
  } catch (const std::bad_alloc&) {
    throw unreadable_for_memory(shown_name);
  }
  return text;
}

std::optional<FileIdentity> file_identity(const std::string& cp866_name) {
  struct stat st {};
  if (::stat(to_fs_path(cp866_name).c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{
      static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
      static_cast<std::int64_t>(st.st_size),
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool write_fully(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool delete_file(const std::string& cp866_name) {
  try {
    const auto path = to_fs_path(cp866_name);
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  } catch (const std::bad_alloc&) {
    // No memory for the path: never thrown out of a scope guard's destructor.
    return false;
  }
}

int run_program(TerminalLender& screen, const std::vector<std::string>& argv) {
  TerminalHandedOver handover(screen);
  InterruptsIgnored interrupts;
  Spawned child = spawn(argv, nullptr);
  if (child.pid < 0) return -1;
  return wait_for(child.pid);
}

ProgramRun run_program_captured(const std::vector<std::string>& argv) {
  ProgramRun run;
  std::array<int, 2> pipe_fds{};
  if (::pipe2(pipe_fds.data(), O_CLOEXEC) != 0) {
    run.start_error = system_error_text(errno);
    return run;
  }
  FileDescriptor read_end(pipe_fds[0]);
  FileDescriptor write_end(pipe_fds[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), 2);
  InterruptsIgnored interrupts;
  Spawned child = spawn(argv, &actions);
  posix_spawn_file_actions_destroy(&actions);
  write_end.reset();
  if (child.pid < 0) {
    run.start_error = system_error_text(child.error);
    return run;
  }
  run.started = true;

  // The whole output is drained, so a talkative program never blocks on a full pipe.
  constexpr std::size_t kKept = 16 * 1024;
  std::array<char, 4096> buffer{};
  for (;;) {
    ssize_t n = ::read(read_end.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::size_t room = kKept - std::min(kKept, run.output.size());
    run.output.append(buffer.data(), std::min(room, static_cast<std::size_t>(n)));
  }
  run.status = wait_for(child.pid);
  return run;
}

void run_interactive_shell(TerminalLender& screen) {
  const char* user_shell = std::getenv("SHELL");
  std::vector<std::string> candidates;
  if (user_shell != nullptr && *user_shell != '\0') candidates.emplace_back(user_shell);
  candidates.emplace_back("/bin/sh");

  TerminalHandedOver handover(screen);
  InterruptsIgnored interrupts;
  std::fputs("Для возврата в VUR введите exit\n", stdout);
  std::fflush(stdout);
  for (const auto& shell : candidates) {
    Spawned child = spawn({shell}, nullptr);
    if (child.pid < 0) continue;
    wait_for(child.pid);
    return;
  }
}

}  // namespace vur
