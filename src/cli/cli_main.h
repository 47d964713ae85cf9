// The command line: the forms that run without the screen, and the options.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vur::cli {

// The exit status of a command-line form (args: the words after the program name); none when
// the arguments belong to the screen program (none at all, or a single rule file to load).
// echo: typed answers are repeated after their questions (input that is not a terminal).
std::optional<int> run_command_line(const std::vector<std::string>& args, std::istream& in,
                                    std::ostream& out, std::ostream& err, bool echo = false);
// The same with no typed input at all.
std::optional<int> run_command_line(const std::vector<std::string>& args, std::ostream& out,
                                    std::ostream& err);
std::optional<int> run_command_line(int argc, char** argv);

}  // namespace vur::cli
