// Runs a piece of a test in a child process, where it may change what the whole process is
// (signal handling, resource limits) without touching the test program.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace vur::test {

// Runs body in a child process with the default handling of SIGXFSZ; the child's exit status
// (what body returned), or 128 + the signal that ended it.
template <typename Body>
int in_child(Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

}  // namespace vur::test
