// Programs run from the screen: in the foreground with the terminal handed over to them, or
// without the terminal and their output captured. Called from the screen's thread only: a run
// changes the process's signal handling while the child lives.
#pragma once

#include <string>
#include <vector>

namespace vur {

// What running a program in the foreground needs from the screen: the terminal given up to the
// child, and taken back with the screen redrawn afterwards.
class TerminalLender {
 public:
  virtual void lend_terminal() = 0;
  virtual void take_terminal_back() = 0;

 protected:
  ~TerminalLender() = default;
};

// Runs a program (no shell in between: the arguments reach it as they are) with the terminal
// handed over to it, then takes the terminal back and redraws. Returns the exit status (128 plus
// the signal number when a signal ended it), or -1 when it could not be started.
int run_program(TerminalLender& screen, const std::vector<std::string>& argv);

// What a program run without the terminal did.
struct ProgramRun {
  bool started = false;
  int status = -1;          // as for run_program
  std::string start_error;  // CP866: why it could not be started
  std::string output;       // what it wrote to its standard output and error (at most 16 KB)
};
// Runs a program (no shell in between) with its input from /dev/null and its output captured;
// the screen stays as it is.
ProgramRun run_program_captured(const std::vector<std::string>& argv);

// An interactive command shell, the user's $SHELL, else /bin/sh, with the terminal handed over;
// the screen is redrawn when the user leaves it.
void run_interactive_shell(TerminalLender& screen);

}  // namespace vur
