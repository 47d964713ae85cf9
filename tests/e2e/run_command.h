// Starting a program from a test: no shell in between, stdin from /dev/null, in a UTF-8 locale
// and outside any tmux the tests may have been started from.
#pragma once

#include <string>
#include <vector>

namespace vur::e2e {

struct CommandResult {
  int status = -1;     // exit status; -1 when it did not start or did not exit normally
  std::string output;  // stdout and stderr together
};

CommandResult run_command(std::vector<std::string> argv);

}  // namespace vur::e2e
