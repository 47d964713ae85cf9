#include "screen/programs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/file_descriptor.h"
#include "platform/system_services.h"

extern char** environ;

namespace vur {

namespace {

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
  for (int sig :
       {SIGINT, SIGQUIT, SIGPIPE, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGXFSZ})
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
