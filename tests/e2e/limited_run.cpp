/*
 * Runs a program in a forked child with a capped address space and gathers its output through one
 * pipe. The parent reads to the end of the output before it waits, because a child blocked on a
 * full pipe would never exit.
 */
#include "limited_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace vur::e2e {

LimitedRun run_with_address_space(const std::vector<std::string>& argv, rlim_t address_space) {
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  std::vector<char*> c_argv;
  // A writable copy: c_argv points into these strings, so they must not change before exec.
  std::vector<std::string> args = argv;
  for (std::string& a : args) c_argv.push_back(a.data());
  c_argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string var = *e;
    // The test is for a prefix, so LANGUAGE= stays, as its fifth character is not "=".
    if (var.rfind("LANG=", 0) != 0 && var.rfind("LC_", 0) != 0) env.push_back(var);
  }
  env.emplace_back("LANG=C.UTF-8");
  env.emplace_back("LC_ALL=C.UTF-8");
  std::vector<char*> c_env;
  for (std::string& e : env) c_env.push_back(e.data());
  c_env.push_back(nullptr);
  int pipe_fds[2];
  // Exec closes both pipe ends, but copies made by dup2 lack the flag, so stdout and stderr stay
  // open.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, STDIN_FILENO);
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::dup2(pipe_fds[1], STDERR_FILENO);
    // Soft and hard limits are equal, so an unprivileged program cannot raise its own.
    const rlimit limit{address_space, address_space};
    ::setrlimit(RLIMIT_AS, &limit);
    ::execvpe(c_argv[0], c_argv.data(), c_env.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  LimitedRun run;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
    if (n > 0)
      run.output.append(buf, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR)
      break;
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exited = WIFEXITED(status);
  // A failed exec also counts as an exit, with status 127.
  run.status = run.exited ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return run;
}

}  // namespace vur::e2e
