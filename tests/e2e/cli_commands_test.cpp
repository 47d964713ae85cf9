// vurshell check and vurshell list as the built program runs them: output and exit status.
#include <gtest/gtest.h>

#include <string>

#include "run_command.h"

namespace vur::e2e {
namespace {

// Runs the built binary through run_command and compares its exit status, and mostly its whole
// output, with literals, so a change of wording, order or number format in the program fails here.
// Rule files come from two roots fixed at compile time, the shipped examples and the test
// fixtures. The tests share only these constant paths and can run in any order. The last one goes
// through bash, which supplies process substitutions and chains several commands into one status.
const std::string kFixtures = VUR_TEST_FIXTURE_DIR "/cli/";
const std::string kExamples = VUR_SOURCE_DATA_DIR "/examples/";

TEST(CliCommands, CheckReportsFindingsAndExitsByTheWorstOfThem) {
  const auto clean = run_command({VUR_SHELL_BINARY, "check", kExamples + "car.rul"});
  EXPECT_EQ(clean.status, 0) << clean.output;
  EXPECT_EQ(clean.output, "Проверено файлов: 1, ошибок: 0, предупреждений: 0\n");

  const std::string unused = kFixtures + "unused_terminal.rul";
  const auto warned = run_command({VUR_SHELL_BINARY, "check", unused});
  EXPECT_EQ(warned.status, 0);
  // The finding begins with the path just as it was passed, then the line number, here 4.
  EXPECT_EQ(warned.output, unused +
                               ":4: предупреждение: факт \"насморк\" не используется ни одним "
                               "правилом\nПроверено файлов: 1, ошибок: 0, предупреждений: 1\n");

  // A warning alone left the status at 0 above; refused lines give 1, a file that cannot be opened
  // or no file argument gives 2.
  EXPECT_EQ(run_command({VUR_SHELL_BINARY, "check", kFixtures + "refused_lines.rul"}).status, 1);
  EXPECT_EQ(run_command({VUR_SHELL_BINARY, "check", kFixtures + "no_such_file.rul"}).status, 2);
  EXPECT_EQ(run_command({VUR_SHELL_BINARY, "check"}).status, 2);
}

TEST(CliCommands, ListPrintsTheListingInUtf8) {
  const auto listed = run_command({VUR_SHELL_BINARY, "list", kFixtures + "unused_terminal.rul"});
  EXPECT_EQ(listed.status, 0) << listed.output;
  // The space after кашель is part of the expected text, and насморк is listed although no rule
  // uses it.
  EXPECT_EQ(listed.output,
            "ПРАВИЛО (обратимое) коэффициент определенности: 0.8\n"
            "       ЕСЛИ кашель \n"
            "       ТО   грипп\n"
            "ФАКТ (кашель).\n"
            "ФАКТ (насморк).\n"
            "ГИПОТЕЗА (грипп).\n");
}

// Process substitutions and pipes are read like files; a case file written by consult passes in
// test, and every command shares one scheme of exit statuses.
TEST(CliCommands, PipesCasesAndOneSchemeOfExitStatuses) {
  const std::string car = kExamples + "car.rul";
  const std::string answers = kFixtures + "car.answers";
  // Process substitution needs bash, as a plain POSIX sh has none.
  const auto piped = run_command({"bash", "-c",
                                  "'" VUR_SHELL_BINARY "' consult <(cat '" + car +
                                      "') --answers <(cat '" + answers + "') 2>&1"});
  EXPECT_EQ(piped.status, 0) << piped.output;
  EXPECT_EQ(piped.output,
            "разряжен аккумулятор: 0.9\nнет топлива: 0\nнеисправно зажигание: -0.85\n");

  const std::string dir = ::testing::TempDir() + "vurshell-cases-e2e";
  // The directory is emptied first, so a case left by an earlier run cannot add to the count of 1
  // passed. With && a failing step ends the chain and its status becomes the result.
  const auto saved = run_command({"bash", "-c",
                                  "rm -rf '" + dir + "' && mkdir -p '" + dir + "' && '" +
                                      VUR_SHELL_BINARY + "' consult '" + car + "' --answers '" +
                                      answers + "' --save-case '" + dir + "/car.case' && '" +
                                      VUR_SHELL_BINARY + "' test '" + car + "' '" + dir + "'"});
  EXPECT_EQ(saved.status, 0) << saved.output;
  EXPECT_TRUE(saved.output.ends_with("1 passed, 0 failed\n")) << saved.output;

  // A rule file that cannot be read is 2 in every command that reads one.
  for (const char* command : {"check", "list", "graph", "consult", "diff", "test"}) {
    std::vector<std::string> args = {VUR_SHELL_BINARY, command, kFixtures + "no_such_file.rul"};
    // diff and test get a second path, so that the 2 is not owed to a missing operand.
    if (std::string(command) == "diff" || std::string(command) == "test") args.push_back(answers);
    EXPECT_EQ(run_command(args).status, 2) << command;
  }
}

}  // namespace
}  // namespace vur::e2e
