/*
 * Runs run_graph in-process on rule files written to a temporary directory and checks the three
 * things a shell would see: exit status, standard output and the error text. The graph helper
 * captures both streams into a GraphRun, which each test then inspects. Success means status 0
 * with DOT text on output; failure means status 2, an empty output and one message starting with
 * "vurshell: ". Two tests pass a Consult callback, which receives the store read from the file
 * before the graph is written.
 */
#include "cli/graph_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "support/screen.h"

namespace vur {
namespace {

using test::cp;

const std::string kRules =
    cp("hypotesis_node(\"грипп\")\r\n"
       "terminal_node(\"кашель\")\r\n"
       "vur(\"s\",\"д\",\"грипп\",\"pos\",\"кашель\",\"empty\",\"empty\",0.8)\r\n");

struct GraphRun {
  int status;
  std::string out;
  std::string err;
};

// The streams go last, after whatever the test forwards, so one helper serves the call with a path
// alone and the call with a path and a Consult.
template <class... Args>
GraphRun graph(Args&&... args) {
  std::ostringstream out, err;
  const int status = run_graph(std::forward<Args>(args)..., out, err);
  return {status, out.str(), err.str()};
}

TEST(RunGraph, WritesTheNetworkOfTheFile) {
  test::TempDir dir;
  dir.write("kb.rul", kRules);
  const GraphRun run = graph(dir.path() / "kb.rul");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The expected text comes from rule_network_dot on a store filled by hand, so this test checks
  // the reading of the file and leaves the DOT layout to the tests of the generator.
  FactStore store;
  store.hypotesis_node.add_last({cp("грипп")});
  store.terminal_node.add_last({cp("кашель")});
  store.vur.add_last({"s", cp("д"), cp("грипп"), "pos", cp("кашель"), "empty", "empty", 0.8});
  EXPECT_EQ(run.out, rule_network_dot(store));
}

TEST(RunGraph, AFileSavedInUtf8UnderANameWithoutACp866Form) {
  test::TempDir dir;
  dir.write("база_€.rul", cp866::to_utf8(kRules));
  const GraphRun run = graph(dir.path() / "база_€.rul");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(R"(n1 [label="грипп", shape=doubleoctagon];)"), std::string::npos);
}

TEST(RunGraph, AFileThatCannotBeReadGivesItsReasonAndNoGraph) {
  // The cases use bare file names, so bad.rul is found only while the temporary directory is the
  // current one; the messages then begin with the short name.
  test::TempDir dir;
  dir.write("bad.rul", kRules + "terminal_node(кашель)\r\n");
  const struct {
    std::string file;
    std::string err;
  } cases[] = {
      {"missing.rul", "vurshell: missing.rul: Не удается прочитать файл: "},
      {"bad.rul", "vurshell: bad.rul, строка 4: ошибка 1403: "},
      {".", "vurshell: .: Не удается прочитать файл: "},
  };
  for (const auto& c : cases) {
    const GraphRun run = graph(c.file);
    EXPECT_EQ(run.status, 2) << c.file;
    EXPECT_EQ(run.out, "") << c.file;
    // rfind with position 0 matches only at the start of the text, so this compares the prefix and
    // leaves the rest of the reason open.
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
  }
}

TEST(RunGraph, TheConsultationRunsOnTheRulesReadAndColoursTheGraph) {
  test::TempDir dir;
  dir.write("kb.rul", kRules);
  std::size_t rules_seen = 0;
  const Consult consult = [&](FactStore& store) {
    // Counting inside the callback shows both that it was called and that the store already held
    // the one vur rule of the file.
    rules_seen = store.vur.size();
    ConsultationValues values;
    // Only the premise gets a value: n2 turns green with the thick outline of an asked node, while
    // n1 has none and must come out grey.
    values.nodes[cp("кашель")] = {1, ValueSource::asked};
    return values;
  };
  const GraphRun run = graph(dir.path() / "kb.rul", consult);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(rules_seen, 1u);
  EXPECT_NE(
      run.out.find(
          R"(n2 [label="кашель\n1", shape=ellipse, penwidth=2, fillcolor="#40c040", style="filled"];)"),
      std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(
                R"(n1 [label="грипп", shape=doubleoctagon, fillcolor="#c0c0c0", style="filled"];)"),
            std::string::npos)
      << run.out;
}

TEST(RunGraph, AConsultationThatFailsIsReportedLikeAFileError) {
  test::TempDir dir;
  dir.write("kb.rul", kRules);
  const Consult consult = [](FactStore&) -> ConsultationValues {
    throw PlatformError(cp("Не удается прочитать файл ответов"), 0, "answers.txt");
  };
  const GraphRun run = graph(dir.path() / "kb.rul", consult);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "vurshell: answers.txt: Не удается прочитать файл ответов\n");
}

}  // namespace
}  // namespace vur
