// The JSON documents of check, test and diff, and the objects of the consult protocol, against
// their schemas in doc/: every member the program writes is described there, with its type.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_main.h"
#include "json_schema_check.h"
#include "support/files.h"

namespace vur::cli {
namespace {

using nlohmann::json;

// Both prefixes end in a slash, so a test only appends a file name. They come from the build and
// not from a TempDir, whose files are named without a directory.
const std::string kExamples = std::string(VUR_SOURCE_DATA_DIR) + "/examples/";
const std::string kFixtures = std::string(VUR_TEST_FIXTURE_DIR) + "/cli/";

// A schema that cannot be opened makes the parser throw on empty input, so the test fails instead
// of checking against nothing.
json schema(const std::string& name) {
  std::ifstream in(std::string(VUR_SOURCE_DATA_DIR) + "/../doc/" + name);
  return json::parse(in);
}

// Joins the errors one to a line. Comparing the result with "" then prints every mismatch at once,
// and an empty string means the document fits.
std::string errors_of(const json& s, const json& document) {
  std::string all;
  for (const auto& e : test::schema_errors(s, document)) all += e + "\n";
  return all;
}

// The output of the command line and its exit status.
std::pair<std::string, int> run(std::vector<std::string> args, const std::string& typed = "") {
  // Stands in for the keyboard: consult reads its replies here, and the other commands get an
  // empty input.
  std::istringstream in(typed);
  std::ostringstream out, err;
  const auto status = run_command_line(args, in, out, err);
  // An empty status becomes -1, which no test here expects, so arguments left to the screen
  // program cannot pass for a finished command. The error text is dropped.
  return {out.str(), status.value_or(-1)};
}

TEST(CommandJson, CheckDocumentsFitTheirSchema) {
  const json s = schema("check.schema.json");
  // The second run names a file that does not exist beside one that does, so the schema has to
  // allow for both in one document.
  const std::vector<std::vector<std::string>> runs = {
      {"check", "--json", kExamples + "car.rul", kExamples + "triage.rul"},
      {"check", "--json", kFixtures + "refused_lines.rul", kFixtures + "no_such_file.rul"},
      {"check", "--json", kExamples + "loan.rul", "--answers", kFixtures + "loan.answers"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[2]);
    const auto [out, status] = run(args);
    const json document = json::parse(out);
    EXPECT_EQ(errors_of(s, document), "");
    // An empty list could fit the schema without any file entry being checked, so there must be at
    // least one.
    EXPECT_FALSE(document["files"].empty());
  }
}

TEST(CommandJson, TestAndDiffDocumentsFitTheirSchemas) {
  test::TempDir dir;
  const std::string answers =
      "стартер крутит = да\nфары тусклые = нет\nстрелка уровня топлива на нуле = нет\n"
      "запах бензина при пуске = да\nесть искра на свече = да\nсвечи залиты = нет\n"
      "провода влажные = нет\n";
  dir.write("pass.case", answers + "# ожидается: нет топлива = 0\n");
  // The same answers as pass.case with another expected value, 0.5 instead of 0 for the same
  // conclusion. Both cannot hold, so one case has to fail and the status below is 1.
  dir.write("fail.case", answers +
                             "# ожидается: нет топлива = 0.5\n"
                             "# ожидается: разряжен аккумулятор = нет заключения\n");
  // Answers only the first of the questions and states no expectation.
  dir.write("open.case", "стартер крутит = да\n");
  const std::string car = kExamples + "car.rul";
  const auto [tested, status] =
      run({"test", car, "pass.case", "fail.case", "open.case", "--json", "--coverage"});
  EXPECT_EQ(status, 1);
  const json test_document = json::parse(tested);
  EXPECT_EQ(errors_of(schema("test.schema.json"), test_document), "");
  EXPECT_EQ(test_document["cases"].size(), 3u);

  // A changed certainty, rules and nodes added and removed, and a case whose results move.
  std::string changed = test::fixture_bytes("../../data/examples/car.rul");
  const auto at = changed.find(",0.9)");  // the AND rule of «разряжен аккумулятор»
  // Stops here if the text is gone from car.rul, since replace() would throw on a position of
  // npos.
  ASSERT_NE(at, std::string::npos);
  // The new text is as long as the old and only the first match changes, so the two files differ
  // in a single certainty.
  changed.replace(at, 5, ",0.3)");
  dir.write("changed.rul", changed);
  const json diff_schema = schema("diff.schema.json");
  // The first pair differs in one number and is run with cases; the second compares two unrelated
  // rule sets without cases, which fills the lists of added and removed items.
  for (const auto& args :
       {std::vector<std::string>{"diff", car, "changed.rul", "pass.case", "open.case", "--json"},
        std::vector<std::string>{"diff", car, kExamples + "loan.rul", "--json"}}) {
    const auto [out, diff_status] = run(args);
    EXPECT_EQ(diff_status, 1);
    EXPECT_EQ(errors_of(diff_schema, json::parse(out)), "");
  }
}

TEST(CommandJson, EveryProtocolObjectFitsTheSchema) {
  const json s = schema("protocol.schema.json");
  // The replies follow the order in which loan.rul asks, so a change to that file can shift them
  // onto other questions. "nonsense" is not JSON, yet the session reads on and still ends with
  // status 0.
  const auto [out, status] =
      run({"consult", kExamples + "loan.rul", "--protocol", "json"},
          "{\"value\": 50}\n{\"value\": 100}\n{\"why\": true}\n{\"next\": true}\nnonsense\n"
          "{\"why\": true}\n{\"answer\": \"да\"}\n{\"value\": 30}\n{\"value\": 100}\n"
          "{\"next\": true}\n{\"answer\": 0.8}\n{\"next\": true}\n{\"how\": \"выдать кредит\"}\n"
          "{\"why_not\": \"отказать в кредите\"}\n");
  EXPECT_EQ(status, 0);
  std::istringstream lines(out);
  std::set<std::string> types;
  // The schema describes one object, not the whole output, so each line is parsed alone; an object
  // broken over two lines would make the parser throw.
  for (std::string line; std::getline(lines, line);) {
    const json object = json::parse(line);
    // An object without a type goes in as "", which the comparison below then shows as an extra
    // entry.
    types.insert(object.value("type", ""));
    EXPECT_EQ(errors_of(s, object), "") << line;
  }
  // Equality works both ways: a type missing from the set means its part of the schema was never
  // tried, and a new type fails until it is added here.
  EXPECT_EQ(types, (std::set<std::string>{"question", "variable", "formula_done", "results", "how",
                                          "why_not", "error"}));
}

}  // namespace
}  // namespace vur::cli
