#include "screen/programs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "fixtures/aux/scoped_env.h"
#include "platform/cp866.h"
#include "platform/file_size_signal.h"
#include "support/child_process.h"
#include "support/screen.h"

namespace vur {
namespace {

namespace fs = std::filesystem;

const std::string kStandIns = std::string(VUR_TEST_FIXTURE_DIR) + "/aux/bin";

TEST(RunProgram, PassesTheArgumentsAsTheyAreAndHandsTheTerminalOver) {
  test::TempDir dir;
  test::ScopedEnv path("PATH", test::path_with(kStandIns));
  test::ScopedEnv status("VUR_STAND_IN_STATUS", "3");
  test::Rig rig;
  rig.console.make_window(WindowSpec{1, 0x07, 0, "", 0, 0, 25, 80});
  const int presents = rig.terminal.presents();

  // Nothing between the shell and the program may read "$", blanks, quotes or "*".
  const int result =
      run_program(rig.console, {"vur-record-run", "$$$$$$$$.$$$", "a b", "*", "'q'", "$(x)"});

  EXPECT_EQ(result, 3);
  // The record holds one argument per line, so "a b" on a single line arrived as one argument.
  EXPECT_EQ(dir.read("run-arguments"), "$$$$$$$$.$$$\na b\n*\n'q'\n$(x)\n");
  EXPECT_EQ(rig.terminal.suspends(), 1);
  EXPECT_EQ(rig.terminal.resumes(), 1);
  EXPECT_GT(rig.terminal.presents(), presents);  // the screen drawn again afterwards
}

TEST(RunProgram, ExitStatusOrMinusOneWhenItCannotStart) {
  test::TempDir dir;
  // Here $$ is the script's own process id: it kills itself and so has no exit status of its own.
  dir.write("killed", "#!/bin/sh\nkill -9 $$\n");
  // Without the execute permission the script could not start, and the result would be -1 instead
  // of 137.
  fs::permissions(dir.path() / "killed", fs::perms::owner_all);
  test::ScopedEnv path("PATH", test::path_with(kStandIns + ":" + dir.path().string()));
  test::Rig rig;
  rig.console.make_window(WindowSpec{1, 0x07, 0, "", 0, 0, 25, 80});

  EXPECT_EQ(run_program(rig.console, {"vur-record-run"}), 0);
  EXPECT_EQ(run_program(rig.console, {"killed"}), 128 + 9);
  EXPECT_EQ(run_program(rig.console, {"vur-no-such-program"}), -1);
  EXPECT_EQ(run_program(rig.console, {}), -1);
  // The terminal comes back whatever happened.
  EXPECT_EQ(rig.terminal.suspends(), 4);
  // Four calls, four pairs: the two that returned -1 also gave the terminal away and took it back.
  EXPECT_EQ(rig.terminal.resumes(), 4);
}

TEST(RunProgramCaptured, CollectsBothOutputsWithNoInput) {
  test::TempDir dir;
  test::ScopedEnv path("PATH", test::path_with(kStandIns));
  test::ScopedEnv status("VUR_STAND_IN_STATUS", "2");
  test::ScopedEnv reads("VUR_STAND_IN_READS_INPUT", "1");

  const ProgramRun run = run_program_captured({"vur-record-run", "$$$$$$$$.$$$"});

  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, "to the output\nto the error output\n");
  EXPECT_EQ(dir.read("run-arguments"), "$$$$$$$$.$$$\n");
  // Empty because the child met the end of its input at once.
  EXPECT_EQ(dir.read("run-input"), "");
}

TEST(RunProgramCaptured, KeepsTheHeadOfAVeryLongOutputAndStillEnds) {
  test::TempDir dir;
  // Writes far more than is kept. The runner has to go on reading past its limit, or tr would
  // block on a full pipe or fail on a closed one, and the status would not be 0.
  dir.write("talker", "#!/bin/sh\nhead -c 1000000 /dev/zero | tr '\\0' x\n");
  fs::permissions(dir.path() / "talker", fs::perms::owner_all);
  test::ScopedEnv path("PATH", test::path_with(dir.path().string()));

  const ProgramRun run = run_program_captured({"talker"});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, std::string(16 * 1024, 'x'));
}

TEST(RunProgramCaptured, SaysWhyAProgramCannotStart) {
  const ProgramRun run = run_program_captured({"vur-no-such-program"});
  EXPECT_FALSE(run.started);
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(cp866::to_utf8(run.start_error), "нет такого файла или каталога");
}

TEST(RunInteractiveShell, RunsTheUsersShellWithAnEmptyCommandLine) {
  test::TempDir dir;
  test::ScopedEnv shell("SHELL", kStandIns + "/vur-shell-stand-in");
  test::Rig rig;
  rig.console.make_window(WindowSpec{1, 0x07, 0, "", 0, 0, 25, 80});
  const int presents = rig.terminal.presents();

  run_interactive_shell(rig.console);

  EXPECT_EQ(dir.read("shell-ran"), "ran with 0 arguments\n");
  EXPECT_EQ(rig.terminal.suspends(), 1);
  EXPECT_EQ(rig.terminal.resumes(), 1);
  EXPECT_GT(rig.terminal.presents(), presents);
}

// With the file-size signal ignored here, a program started from the screen gets the default back.
TEST(RunProgram, AProgramStartedWithTheFileSizeSignalIgnoredHasTheDefaultHandling) {
  // Ignoring a signal affects the whole process, so it is done in a child and later tests keep
  // their own handling.
  const int status = test::in_child([] {
    // An ignored signal stays ignored across exec, so the program would inherit this unless it is
    // reset before the start.
    ignore_file_size_signal();
    // The mask of ignored signals, in hexadecimal; SIGXFSZ is its bit SIGXFSZ - 1.
    const ProgramRun run = run_program_captured({"grep", "^SigIgn:", "/proc/self/status"});
    // "SigIgn:", a tab and one digit make 9 characters. The 2 keeps a failed probe apart from the
    // 1 of a signal still ignored.
    if (!run.started || run.output.size() < 9) return 2;
    const unsigned long long ignored =
        std::stoull(run.output.substr(run.output.find(':') + 1), nullptr, 16);
    return (ignored >> (SIGXFSZ - 1)) & 1 ? 1 : 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace vur
