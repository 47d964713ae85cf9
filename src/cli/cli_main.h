// The command line: the forms that run without the screen, and the options.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vur::cli {

// The exit status of a command-line form; none when the arguments are for the screen program
// (there are none).
std::optional<int> run_command_line(const std::vector<std::string>& args, std::ostream& out,
                                    std::ostream& err);
std::optional<int> run_command_line(int argc, char** argv);

}  // namespace vur::cli
