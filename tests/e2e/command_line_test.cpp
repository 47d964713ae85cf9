// The program's command line, and a start without a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_command.h"

namespace vur::e2e {
namespace {

struct CommandLineCase {
  std::vector<std::string> args;
  int status;
  std::string output_has;
};

TEST(CommandLine, OptionsAndMistakes) {
  const std::vector<CommandLineCase> cases = {
      {{"--version"}, 0, "vurshell " VUR_VERSION "\n"},
      {{"--help"}, 0, "Usage: vurshell"},
      {{"--help"}, 0, "Экспертная оболочка"},
      {{"--bogus"}, 2, "unknown argument '--bogus'"},
      {{"--bogus"}, 2, "Usage: vurshell"},
      {{"--help", "--version"}, 2, "too many arguments"},
      // Run from the tests, stdin is /dev/null and stdout a pipe.
      {{}, 2, "must be a terminal"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {VUR_SHELL_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto result = run_command(argv);
    const std::string shown = c.args.empty() ? "(no arguments)" : c.args.front();
    EXPECT_EQ(result.status, c.status) << shown << ": " << result.output;
    EXPECT_NE(result.output.find(c.output_has), std::string::npos)
        << shown << ": " << result.output;
  }
}

}  // namespace
}  // namespace vur::e2e
