// The command `vurshell lsp`: the language server on standard input and output.
// Runs on the calling thread; the process's standard streams are its own while it runs.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vur::lsp {

// The exit status of `vurshell lsp [--stdio]`; none when the first argument is not "lsp".
std::optional<int> run_lsp_command(int argc, char** argv);

// The same for the words after the program name, the server's streams given; --help and a
// mistake on the command line write to out and err.
std::optional<int> run_lsp_command(const std::vector<std::string>& args, std::istream& in,
                                   std::ostream& out, std::ostream& err);

}  // namespace vur::lsp
