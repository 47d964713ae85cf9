// Every output of list, graph and consult (text and JSON) byte for byte as it was made before the
// outputs were streamed: the example rule sets and a generated file of a few thousand rules of
// every kind, with every escape (tests/fixtures/outputs, whose capture.sh makes them again).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_main.h"
#include "support/files.h"

namespace vur::cli {
namespace {

const std::string kOutputs = std::string(VUR_TEST_FIXTURE_DIR) + "/outputs/";

struct OutputCase {
  std::string name;
  std::vector<std::string> args;
};

std::vector<OutputCase> output_cases() {
  std::vector<OutputCase> cases;
  std::istringstream lines(test::fixture_bytes("outputs/cases.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> words;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
      words.push_back(line.substr(from, tab - from));
    words.push_back(line.substr(from));
    cases.push_back({words.front(), std::vector<std::string>(words.begin() + 1, words.end())});
  }
  return cases;
}

// The inputs of the cases side by side in the current directory, under the names cases.txt uses.
void copy_inputs(const test::TempDir& dir) {
  const char* files[] = {"../../data/examples/car.rul",
                         "../../data/examples/loan.rul",
                         "../../data/examples/triage.rul",
                         "cli/car.answers",
                         "cli/loan.answers",
                         "cli/triage-cp866.answers",
                         "outputs/many_kinds.rul",
                         "outputs/many_kinds.answers"};
  for (const std::string file : files)
    dir.write(file.substr(file.rfind('/') + 1), test::fixture_bytes(file));
}

// Where two texts part, with a little of each around it, so that a failure is readable.
std::string first_difference(const std::string& expected, const std::string& actual) {
  const auto [e, a] = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const std::size_t at = static_cast<std::size_t>(e - expected.begin());
  const std::size_t from = at < 80 ? 0 : at - 80;
  return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
         ", first difference at byte " + std::to_string(at) + "\nexpected: ..." +
         expected.substr(from, 160) + "\nactual:   ..." + actual.substr(from, 160);
}

TEST(OutputBytes, EveryCommandWritesTheBytesItWroteBefore) {
  test::TempDir dir;
  copy_inputs(dir);
  const std::vector<OutputCase> cases = output_cases();
  ASSERT_GE(cases.size(), 20u);
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    const std::optional<int> status = run_command_line(c.args, in, out, err);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << err.str();
    const std::string expected = test::fixture_bytes("outputs/expected/" + c.name);
    ASSERT_FALSE(expected.empty());
    if (out.str() != expected) ADD_FAILURE() << first_difference(expected, out.str());
  }
}

}  // namespace
}  // namespace vur::cli
