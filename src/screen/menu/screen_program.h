// The 80x25 program on the process's terminal, as the command line starts it. Called once, from
// the main thread: it takes the terminal and the process's signal handling for the run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vur {

// Runs the main menu (with rule_file, CP866, loaded first when given) on the curses terminal and
// returns the exit status: 0 after a normal end, 2 when standard input or output is no terminal,
// 1 after an unexpected error and 128 + the signal after a hang-up, SIGTERM or SIGINT (the rules
// in memory saved first in both cases), with the cause and the saved files told on stderr once the
// terminal is given back. data_dirs: where the help file may be, the first that has it used.
int run_screen_program(const std::optional<std::string>& rule_file,
                       const std::vector<std::filesystem::path>& data_dirs);

}  // namespace vur
