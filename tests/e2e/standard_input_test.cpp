// "-" for the rule file of list and graph: standard input, from a pipe or a redirected file,
// gives the bytes the named file gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vur::e2e {
namespace {

const std::string kExamples = VUR_SOURCE_DATA_DIR "/examples/";

// The standard output of a shell command line, and its exit status.
std::pair<std::string, int> shell_output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {out, -1};
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(StandardInput, ListAndGraphReadTheRuleFileFromAPipeOrARedirection) {
  const std::string binary = VUR_SHELL_BINARY;
  for (const char* command : {"list", "graph"}) {
    SCOPED_TRACE(command);
    const std::string file = kExamples + "loan.rul";
    const auto named = shell_output("'" + binary + "' " + command + " '" + file + "'");
    ASSERT_EQ(named.second, 0);
    ASSERT_FALSE(named.first.empty());
    EXPECT_EQ(shell_output("cat '" + file + "' | '" + binary + "' " + command + " -"), named);
    EXPECT_EQ(shell_output("'" + binary + "' " + command + " - < '" + file + "'"), named);
  }
  // A malformed line read from a pipe is an error, as in a file.
  EXPECT_EQ(shell_output("echo garbage | '" + binary + "' list - 2>/dev/null").second, 2);
  EXPECT_EQ(shell_output("echo garbage | '" + binary + "' graph - 2>/dev/null").second, 2);
}

}  // namespace
}  // namespace vur::e2e
