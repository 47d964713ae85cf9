// vurshell check and vurshell list as the built program runs them: output and exit status.
#include <gtest/gtest.h>

#include <string>

#include "run_command.h"

namespace vur::e2e {
namespace {

const std::string kFixtures = VUR_TEST_FIXTURE_DIR "/cli/";
const std::string kExamples = VUR_SOURCE_DATA_DIR "/examples/";

TEST(CliCommands, CheckReportsFindingsAndExitsByTheWorstOfThem) {
  const auto clean = run_command({VUR_SHELL_BINARY, "check", kExamples + "car.rul"});
  EXPECT_EQ(clean.status, 0) << clean.output;
  EXPECT_EQ(clean.output, "Проверено файлов: 1, ошибок: 0, предупреждений: 0\n");

  const std::string unused = kFixtures + "unused_terminal.rul";
  const auto warned = run_command({VUR_SHELL_BINARY, "check", unused});
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.output, unused +
                               ":4: предупреждение: факт \"насморк\" не используется ни одним "
                               "правилом\nПроверено файлов: 1, ошибок: 0, предупреждений: 1\n");

  EXPECT_EQ(run_command({VUR_SHELL_BINARY, "check", kFixtures + "refused_lines.rul"}).status, 1);
  EXPECT_EQ(run_command({VUR_SHELL_BINARY, "check", kFixtures + "no_such_file.rul"}).status, 2);
  EXPECT_EQ(run_command({VUR_SHELL_BINARY, "check"}).status, 2);
}

TEST(CliCommands, ListPrintsTheListingInUtf8) {
  const auto listed = run_command({VUR_SHELL_BINARY, "list", kFixtures + "unused_terminal.rul"});
  EXPECT_EQ(listed.status, 0) << listed.output;
  EXPECT_EQ(listed.output,
            "ПРАВИЛО (обратимое) коэффициент определенности: 0.8\n"
            "       ЕСЛИ кашель \n"
            "       ТО   грипп\n"
            "ФАКТ (кашель).\n"
            "ФАКТ (насморк).\n"
            "ГИПОТЕЗА (грипп).\n");
}

}  // namespace
}  // namespace vur::e2e
