// vurshell graph --answers: the consultation runs first and every node gets the value it got,
// intermediate nodes and expressions included; the answers file's mistakes and an input that
// ends stop before anything is written.
#include "cli/graph_consult.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli_main.h"
#include "support/files.h"

namespace vur::cli {
namespace {

using test::cp;

const std::vector<std::string> kLines = {
    R"(hypotesis_node("H"))",
    R"(hypotesis_node("G"))",
    R"(terminal_node("t"))",
    R"(terminal_node("u"))",
    R"(vur("s","д","M","pos","t","empty","empty",0.5))",
    R"(vur("a","д","H","pos","M","neg","u",0.8))",
    R"(vur("f","д","H","pos","x > 1","empty","empty",0.5))",
    R"(vur("s","д","G","pos","N","empty","empty",1))",
};

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome graph(std::vector<std::string> args, const std::string& typed = "") {
  args.insert(args.begin(), "graph");
  std::istringstream in(typed);
  std::ostringstream out, err;
  const int status = run_command_line(args, in, out, err, false).value_or(-1);
  return {status, out.str(), err.str()};
}

class GraphAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text;
    for (const std::string& line : kLines) text += cp(line) + "\r\n";
    dir_.write("kb.rul", text);
  }
  FactStore rules() const {
    FactStore store;
    store.hypotesis_node.add_last({"H"});
    store.hypotesis_node.add_last({"G"});
    store.terminal_node.add_last({"t"});
    store.terminal_node.add_last({"u"});
    store.vur.add_last({"s", cp("д"), "M", "pos", "t", "empty", "empty", 0.5});
    store.vur.add_last({"a", cp("д"), "H", "pos", "M", "neg", "u", 0.8});
    store.vur.add_last({"f", cp("д"), "H", "pos", "x > 1", "empty", "empty", 0.5});
    store.vur.add_last({"s", cp("д"), "G", "pos", "N", "empty", "empty", 1});
    return store;
  }
  test::TempDir dir_;
};

TEST_F(GraphAnswers, EveryNodeAndExpressionIsFilledByTheValueItGot) {
  // M = 0.5; the AND rule gives 0.8 (0.5 and NOT -0.7 both round to 1); x > 1 holds, 0.5;
  // H = 0.8 + 0.5 - 0.4 = 0.9. G's premise N has nothing, so G and N stay grey.
  dir_.write("kb.answers", "t = да\nx = 2\n");
  const Outcome run = graph({"kb.rul", "--answers", "kb.answers"}, "-0.7\n");
  ASSERT_EQ(run.status, 0) << run.err;
  ConsultationValues expected;
  expected.nodes["H"] = {0.9, ValueSource::derived};
  expected.nodes["M"] = {0.5, ValueSource::derived};
  expected.nodes["t"] = {1, ValueSource::asked};
  expected.nodes["u"] = {-0.7, ValueSource::asked};
  expected.relations["x > 1"] = 1;
  EXPECT_EQ(run.out, rule_network_dot(rules(), expected));
  // Spelled out for two of them: a derived node and the expression.
  EXPECT_NE(
      run.out.find(R"([label="M\n0.5", shape=box, fillcolor="#a0e0a0", style="rounded,filled"];)"),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(
                R"([label="x > 1\n1", shape=parallelogram, fillcolor="#40c040", style="filled"];)"),
            std::string::npos);
  EXPECT_NE(
      run.out.find(R"([label="G", shape=doubleoctagon, fillcolor="#c0c0c0", style="filled"];)"),
      std::string::npos);
  // The question the file did not answer went to stderr.
  EXPECT_NE(run.err.find("Для этого условия:\n u\n"), std::string::npos) << run.err;
}

TEST_F(GraphAnswers, MistakesStopBeforeTheGraph) {
  dir_.write("bad.answers", "t = может быть\n");
  dir_.write("kb.answers", "t = да\nx = 2\n");
  dir_.write("extra.answers", "t = да\nлишний = 1\n");
  struct Case {
    std::vector<std::string> args;
    std::string typed;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"kb.rul", "--answers", "bad.answers"},
       "",
       2,
       "vurshell graph: bad.answers:1: ответ для «t» должен быть да, нет или коэффициентом от -1 "
       "до "
       "1\n"},
      {{"kb.rul", "--answers", "missing.answers"}, "", 2, "vurshell graph: missing.answers: "},
      {{"kb.rul", "--answers", "kb.answers"},
       "",
       3,
       "vurshell graph: ввод кончился, а вопрос остался без ответа: u\n"},
      {{"kb.rul", "--answers"}, "", 2, "vurshell graph: "},
      {{"missing.rul", "--answers", "kb.answers"}, "", 2, "vurshell: missing.rul: "},
      // A key that is no terminal node and no variable of a formula: a typing error.
      {{"kb.rul", "--answers", "extra.answers"},
       "",
       2,
       "vurshell graph: extra.answers:2: «лишний» не узел-факт этого набора правил и не "
       "переменная его формул\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const Outcome run = graph(c.args, c.typed);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    if (c.status == 3)
      EXPECT_TRUE(run.err.ends_with(c.err)) << run.err;
    else
      EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
  }
  // With the question the file leaves open typed, the graph follows.
  const Outcome run = graph({"kb.rul", "--answers", "kb.answers"}, "0\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out, "");
  EXPECT_EQ(run.err.find("не спрашивался"), std::string::npos) << run.err;
}

TEST(GraphTracedValues, AHypothesisShowsItsOwnResult) {
  // x is asked until its answer is a number: "abc" is not taken as a failed formula. H gets 0.5
  // at its own evaluation and G the same through it.
  test::TempDir dir;
  dir.write("kb.rul", cp("hypotesis_node(\"H\")\r\nhypotesis_node(\"G\")\r\n"
                         "vur(\"f\",\"д\",\"H\",\"pos\",\"x > 1\",\"empty\",\"empty\",0.5)\r\n"
                         "vur(\"s\",\"д\",\"G\",\"pos\",\"H\",\"empty\",\"empty\",1)\r\n"));
  dir.write("none.answers", "");
  const Outcome run = graph({"kb.rul", "--answers", "none.answers"}, "abc\n7\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(R"(n1 [label="H\n0.5", shape=doubleoctagon)"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(R"(n2 [label="G\n0.5", shape=doubleoctagon)"), std::string::npos);
  EXPECT_NE(run.out.find(R"([label="x > 1\n1", shape=parallelogram)"), std::string::npos);
}

}  // namespace
}  // namespace vur::cli
