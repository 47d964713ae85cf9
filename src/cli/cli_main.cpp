#include "cli/cli_main.h"

#include <unistd.h>

#include <algorithm>

#include "cli/consult_command.h"

namespace vur::cli {

std::optional<int> run_command_line(const std::vector<std::string>& args, std::istream& in,
                                    std::ostream& out, std::ostream& err, bool echo) {
  if (args.empty()) return std::nullopt;
  if (args.front() == "consult")
    return run_consult(std::vector<std::string>(args.begin() + 1, args.end()), in, out, err, echo);
  return std::nullopt;
}

std::optional<int> run_command_line(int argc, char** argv) {
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  auto status = run_command_line(args, std::cin, std::cout, std::cerr, !isatty(STDIN_FILENO));
  std::cout.flush();
  return status;
}

}  // namespace vur::cli
