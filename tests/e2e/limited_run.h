// Starting a program under a limit of its address space (ulimit -v): set in the child between
// fork and exec, so the test program itself is never limited.
#pragma once

#include <sys/resource.h>

#include <string>
#include <vector>

namespace vur::e2e {

struct LimitedRun {
  bool exited = false;  // false: a signal ended it (or it could not be started)
  int status = -1;      // the exit status when it exited
  int signal = 0;       // the signal that ended it
  std::string output;   // stdout and stderr together
};

// Runs argv (looked up on PATH) in a UTF-8 locale with stdin from /dev/null, at most
// address_space bytes of address space.
LimitedRun run_with_address_space(const std::vector<std::string>& argv, rlim_t address_space);

}  // namespace vur::e2e
