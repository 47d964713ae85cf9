// A program run as a process of its own, its output thrown away, timed from start to end, with
// the most memory it held at once.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vur::bench {

struct ProcessRun {
  double seconds = 0;
  std::size_t peak_bytes = 0;  // the process's VmHWM at its end
};

// Runs the program (looked up in PATH when it names no directory) with the arguments, stdin,
// stdout and stderr on /dev/null. Throws when it cannot be started or does not exit with 0.
//
// The program is started by a fresh, small copy of this benchmark program: a process started
// straight from this one would take this one's high-water mark into its own (the kernel keeps
// the mark of the memory a process had before exec), and this one holds the large rule set.
ProcessRun run_process(const std::vector<std::string>& argv);

// In a process started by run_process: starts the program, waits for it, reports, and returns
// the exit status. None when this program was not started so.
std::optional<int> run_process_child(int argc, char** argv);

}  // namespace vur::bench
