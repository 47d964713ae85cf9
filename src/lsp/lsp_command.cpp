/*
 * Turns the command line of the language server into a run of it and an exit status. The argc/argv
 * overload prepares the standard streams and passes the words on to the stream overload, which
 * handles the options and then hands control to run_language_server until that returns. An empty
 * result means the command is not this one, so the caller can try others.
 */
#include "lsp/lsp_command.h"

#include <iostream>
#include <new>

#include "lsp/server.h"
#include "platform/cp866.h"
#include "platform/system_services.h"

namespace vur::lsp {

namespace {

constexpr int kUsageError = 2;
constexpr int kOutOfMemory = 4;  // as for the commands of the command line

constexpr const char* kUsage =
    "Usage: vurshell lsp [--stdio]\n"
    "\n"
    "Serve an editor as a language server for rule files (the Language Server Protocol,\n"
    "JSON-RPC 2.0 on standard input and output): the findings of vurshell check as\n"
    "diagnostics on every change, hover and go to definition on node texts, completion\n"
    "of node texts and formula names, and the hypotheses and terminal nodes as the\n"
    "document's symbols. --stdio, which some editors add, changes nothing.\n"
    "Exit status: 0 after the client's shutdown and exit, 1 when the input ends or the\n"
    "client exits without a shutdown, 2 bad arguments, 4 a message larger than the memory.\n"
    "\n"
    "Example: see the editor settings in doc/editors.md\n";

}  // namespace

std::optional<int> run_lsp_command(const std::vector<std::string>& args, std::istream& in,
                                   std::ostream& out, std::ostream& err) {
  if (args.empty() || args.front() != "lsp") return std::nullopt;
  // Arguments are taken from left to right and the first one that decides wins: "lsp --help --x"
  // prints the help and returns 0, while "lsp --x --help" reports --x and returns 2.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      out << kUsage;
      return 0;
    }
    if (args[i] != "--stdio") {
      err << "vurshell lsp: unknown argument '" << args[i] << "'\n"
          << "Usage: vurshell lsp [--stdio]\nTry 'vurshell lsp --help'.\n";
      return kUsageError;
    }
  }
  // Only running out of memory is turned into a status here; other exceptions pass to the caller.
  try {
    return run_language_server(in, out, err);
  } catch (const std::bad_alloc&) {
    // A message larger than the memory there is: the stream cannot be followed past it.
    err << "vurshell lsp: " << cp866::to_utf8(out_of_memory_text()) << '\n';
    return kOutOfMemory;
  }
}

std::optional<int> run_lsp_command(int argc, char** argv) {
  // Checked before the streams are touched, so another command finds them as they were.
  if (argc < 2 || std::string(argv[1]) != "lsp") return std::nullopt;
  // The standard streams get buffers of their own, which tell how much input is waiting.
  std::ios::sync_with_stdio(false);
  // The program name is dropped, which leaves "lsp" as the first word, as the other overload
  // expects.
  const std::vector<std::string> args(argv + 1, argv + argc);
  return run_lsp_command(args, std::cin, std::cout, std::cerr);
}

}  // namespace vur::lsp
