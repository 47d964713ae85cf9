// The built program's command-line forms: a consultation through a pipe, a start with a rule
// file loaded, and the help file found by a binary in its build directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/cp866.h"
#include "road_steps.h"
#include "run_command.h"
#include "tmux_session.h"

namespace vur::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kBinary = VUR_SHELL_BINARY;
const fs::path kExamples = fs::path(VUR_SOURCE_DATA_DIR) / "examples";

TEST(CommandForms, ConsultThroughAPipe) {
  const std::string car = (kExamples / "car.rul").string();
  const auto run = run_command(
      {"sh", "-c",
       "printf 'нет\\nда\\nнет\\nпочему\\nда\\nда\\nнет\\nнет\\n' | \"$0\" consult \"$1\"", kBinary,
       car});
  EXPECT_EQ(run.status, 0) << run.output;
  // stdout and stderr come together here: the questions, one WHY, and the results at the end.
  EXPECT_NE(run.output.find("ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА:\nAND ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:\n"
                            " нет топлива\n"),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(run.output.ends_with(
      "разряжен аккумулятор: 0.9\nнет топлива: 0\nнеисправно зажигание: -0.85\n"))
      << run.output;

  const auto ended =
      run_command({"sh", "-c", "printf 'нет\\n' | \"$0\" consult \"$1\"", kBinary, car});
  EXPECT_EQ(ended.status, 3) << ended.output;
  const auto usage = run_command({kBinary, "consult", car, "--how", "--bogus"});
  EXPECT_EQ(usage.status, 2) << usage.output;
  EXPECT_NE(usage.output.find("--bogus"), std::string::npos) << usage.output;
}

#if !defined(VUR_SANITIZED_BUILD)
// A consultation that would outgrow the memory the process may use (here the ulimit -v, which the
// address sanitizer cannot run under) stops with its own status instead of aborting.
TEST(CommandForms, AConsultationThatOutgrowsItsMemoryStopsWithStatusFour) {
  const std::string ladder = std::string(VUR_TEST_FIXTURE_DIR) + "/e2e/ladder.rul";
  const auto run = run_command(
      {"sh", "-c", "ulimit -v 1000000 && echo да | \"$0\" consult \"$1\"", kBinary, ladder});
  EXPECT_EQ(run.status, 4) << run.output;
  EXPECT_TRUE(run.output.ends_with(
      "vurshell consult: консультация прервана: для поиска решения не хватает памяти\n"))
      << run.output;
}
#endif

class CommandFormsInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TmuxSession::available()) << "tmux is missing: scripts/setup-deps.sh installs it";
  }
};

TEST_F(CommandFormsInTerminal, StartsWithTheNamedRuleFileLoaded) {
  TmuxSession tmux({kBinary, (kExamples / "triage.rul").string()});
  const std::string report = "         Загружены правила из файла: " +
                             cp866::to_utf8(cp866::from_utf8((kExamples / "triage.rul").string()));
  EXPECT_TRUE(shows_rows(tmux, {{0, report}}));
}

// Nothing of the source tree is compiled into the program: a binary in its build directory reads
// the help file the build keeps beside it.
TEST_F(CommandFormsInTerminal, ABinaryInItsBuildDirectoryFindsTheHelpBesideIt) {
  const fs::path copy = fs::path(kBinary).parent_path() / "share" / "vurshell" / "vurshell.hlp";
  ASSERT_TRUE(fs::is_regular_file(copy));
  EXPECT_EQ(file_bytes(copy), file_bytes(fs::path(VUR_SOURCE_DATA_DIR) / "vurshell.hlp"));
  EXPECT_EQ(file_bytes(kBinary).find(std::string(VUR_SOURCE_DATA_DIR)), std::string::npos);

  TmuxSession tmux({kBinary});
  ASSERT_TRUE(fs::is_empty(tmux.dir()));
  ASSERT_TRUE(choose_menu_item(tmux, 2));
  const std::string top =
      "  ┌" + repeat("─", 22) + "ПРОСМОТР СПРАВОЧНОЙ ИНФОРМАЦИИ" + repeat("─", 22) + "┐";
  EXPECT_TRUE(shows_rows(tmux, {{1, top}}));
}

}  // namespace
}  // namespace vur::e2e
