// The command line: the forms that run without the screen.
#pragma once

#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace vur::cli {

// The exit status of a command-line form (args: the words after the program name); none when
// the arguments are not one of these forms and belong to the screen program.
// echo: typed answers are repeated after their questions (input that is not a terminal).
std::optional<int> run_command_line(const std::vector<std::string>& args, std::istream& in,
                                    std::ostream& out, std::ostream& err, bool echo = false);
std::optional<int> run_command_line(int argc, char** argv);

}  // namespace vur::cli
