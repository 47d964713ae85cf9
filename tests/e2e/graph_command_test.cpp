// `vurshell graph FILE.rul` from the built binary: DOT on stdout, no terminal needed; with
// --answers after a consultation, as the explanations of `vurshell consult` after one.
#include <gtest/gtest.h>

#include <string>

#include "run_command.h"

namespace vur::e2e {
namespace {

// Runs the graph command without and with answers and looks for fragments of the DOT text, so
// other nodes and edges may change without failing a test. The second test gives the same rule
// file and answers to graph and to consult, so both outputs describe one consultation.
TEST(GraphCommand, WritesDotOfAnExampleAndRefusesAMissingFile) {
  const auto graph = run_command(
      {VUR_SHELL_BINARY, "graph", std::string(VUR_SOURCE_DATA_DIR) + "/examples/loan.rul"});
  EXPECT_EQ(graph.status, 0) << graph.output;
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(graph.output.rfind("digraph rules {\n", 0), 0u) << graph.output;
  EXPECT_NE(graph.output.find("  n1 [label=\"выдать кредит\", shape=doubleoctagon];\n"),
            std::string::npos)
      << graph.output;

  const auto missing = run_command({VUR_SHELL_BINARY, "graph", "no-such-file.rul"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.output.rfind("vurshell: no-such-file.rul: ", 0), 0u) << missing.output;
}

TEST(GraphCommand, AfterAConsultationAndTheExplanationsOfConsult) {
  const std::string car = std::string(VUR_SOURCE_DATA_DIR) + "/examples/car.rul";
  const std::string answers = std::string(VUR_TEST_FIXTURE_DIR) + "/cli/car.answers";
  const auto graph = run_command({VUR_SHELL_BINARY, "graph", car, "--answers", answers});
  EXPECT_EQ(graph.status, 0) << graph.output;
  // The label holds a backslash and an n, which DOT reads as a line break: the value 0.8 stands
  // under the fact's name.
  EXPECT_NE(graph.output.find("[label=\"нет питания стартера\\n0.8\", shape=box, "
                              "fillcolor=\"#66cd66\", style=\"rounded,filled\"];\n"),
            std::string::npos)
      << graph.output;

  const auto consult = run_command({VUR_SHELL_BINARY, "consult", car, "--answers", answers,
                                    "--why-not", "нет топлива", "--sensitivity"});
  EXPECT_EQ(consult.status, 0) << consult.output;
  EXPECT_NE(consult.output.find("\nнет топлива: 0\n  значения 0, 0 сочетаются в 0\n"),
            std::string::npos)
      << consult.output;
  // The number in brackets is the change: -0.9 - 0.9 = -1.8.
  EXPECT_NE(consult.output.find("\nЧувствительность: каждый ответ наоборот\n  стартер крутит: нет "
                                "→ да\n    разряжен аккумулятор: 0.9 → -0.9 (-1.8)\n"),
            std::string::npos)
      << consult.output;
}

}  // namespace
}  // namespace vur::e2e
