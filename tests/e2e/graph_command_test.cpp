// `vurshell graph FILE.rul` from the built binary: DOT on stdout, no terminal needed.
#include <gtest/gtest.h>

#include <string>

#include "run_command.h"

namespace vur::e2e {
namespace {

TEST(GraphCommand, WritesDotOfAnExampleAndRefusesAMissingFile) {
  const auto graph = run_command(
      {VUR_SHELL_BINARY, "graph", std::string(VUR_SOURCE_DATA_DIR) + "/examples/loan.rul"});
  EXPECT_EQ(graph.status, 0) << graph.output;
  EXPECT_EQ(graph.output.rfind("digraph rules {\n", 0), 0u) << graph.output;
  EXPECT_NE(graph.output.find("  n1 [label=\"выдать кредит\", shape=doubleoctagon];\n"),
            std::string::npos)
      << graph.output;

  const auto missing = run_command({VUR_SHELL_BINARY, "graph", "no-such-file.rul"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.output.rfind("vurshell: no-such-file.rul: ", 0), 0u) << missing.output;
}

}  // namespace
}  // namespace vur::e2e
