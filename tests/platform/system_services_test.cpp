#include "platform/system_services.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fixtures/aux/scoped_env.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "support/screen.h"

namespace vur {
namespace {

namespace fs = std::filesystem;
using test::cp;

const std::string kStandIns = std::string(VUR_TEST_FIXTURE_DIR) + "/aux/bin";

TEST(ReadTextFile, ReturnsEveryByteOfTheFileUnderItsCp866Name) {
  test::TempDir dir;
  std::string bytes("line 1\r\n\0\xFF\x80 end", 15);
  dir.write(cp866::to_utf8(cp("правила.rul")), bytes);
  EXPECT_TRUE(fs::exists(dir.path() / "правила.rul"));
  EXPECT_EQ(read_text_file(cp("правила.rul")), bytes);

  dir.write("empty.rul", "");
  EXPECT_EQ(read_text_file("empty.rul"), "");

  std::string big(3 * 1024 * 1024 + 7, 'x');
  big[12345] = '\0';
  dir.write("big.rul", big);
  EXPECT_EQ(read_text_file("big.rul"), big);
}

TEST(ReadTextFile, FailureCarriesTheFileNameAndTheReason) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "folder.rul");
  struct Case {
    std::string name;
    std::string reason;
  } cases[] = {
      {cp("нет.rul"), "нет такого файла или каталога"},
      {"folder.rul", "это каталог"},
      {"fifo.rul", "это не обычный файл"},
      {"device.rul", "это не обычный файл"},
      {"huge.rul", "файл больше 1024 МБ"},
  };
  // A FIFO no one writes to must not make the read wait.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.rul").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir.path() / "device.rul");
  // 20 GB that take no room on the disk; reserving their size would end the program.
  {
    std::ofstream(dir.path() / "huge.rul").put('x');
    fs::resize_file(dir.path() / "huge.rul", std::uintmax_t{20} << 30);
  }
  for (const auto& c : cases) {
    try {
      read_text_file(c.name);
      ADD_FAILURE() << "no error for " << cp866::to_utf8(c.name);
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.file(), c.name);
      EXPECT_EQ(cp866::to_utf8(e.cause()), "Не удается прочитать файл: " + c.reason);
    }
  }
}

TEST(ReadTextFile, AFileLargerThanTheLimitIsRefusedAlsoWhenItsSizeSaysLess) {
  test::TempDir dir;
  const std::size_t limit = std::size_t{1} << 20;
  dir.write("limit.rul", std::string(limit, 'x'));
  dir.write("over.rul", std::string(limit + 1, 'x'));
  EXPECT_EQ(read_file_at("limit.rul", "limit.rul", limit).size(), limit);
  auto reason = [](const fs::path& path, std::size_t limit) {
    try {
      read_file_at(path, "t.rul", limit);
    } catch (const PlatformError& e) {
      return cp866::to_utf8(e.cause());
    }
    return std::string("no error");
  };
  EXPECT_EQ(reason("over.rul", limit), "Не удается прочитать файл: файл больше 1 МБ");
  // A file of the proc file system says its size is 0 and has more to read.
  ASSERT_EQ(fs::file_size("/proc/self/status"), 0u);
  EXPECT_EQ(reason("/proc/self/status", 100), "Не удается прочитать файл: файл больше 100 байт");
  EXPECT_GT(read_file_at("/proc/self/status", "status").size(), 100u);
}

// Under AddressSanitizer an allocation that fails ends the program inside the sanitizer, so
// there is no failing allocation for the reader to turn into a message.
#if !defined(__SANITIZE_ADDRESS__)
TEST(ReadTextFile, AFileThatDoesNotFitIntoMemoryIsRefusedAndTheProgramGoesOn) {
  test::TempDir dir;
  // Below the size limit, far above the memory the child below may take.
  {
    std::ofstream(dir.path() / "big.rul").put('x');
    fs::resize_file(dir.path() / "big.rul", std::uintmax_t{512} << 20);
  }
  EXPECT_EXIT(
      {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
            (rlim_t{128} << 20);
        ::setrlimit(RLIMIT_AS, &limit);
        try {
          read_text_file("big.rul");
        } catch (const PlatformError& e) {
          std::_Exit(e.cause() == cp("Не удается прочитать файл: недостаточно памяти") ? 0 : 2);
        }
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

TEST(DeleteFile, RemovesTheFileAndTakesAMissingOneQuietly) {
  test::TempDir dir;
  dir.write("$$$$$$$$.$$$", "listing");
  EXPECT_TRUE(delete_file("$$$$$$$$.$$$"));
  EXPECT_FALSE(fs::exists(dir.path() / "$$$$$$$$.$$$"));
  EXPECT_TRUE(delete_file("$$$$$$$$.$$$"));

  // A directory is not removed, and says so.
  fs::create_directories(dir.path() / "keep" / "inner");
  EXPECT_FALSE(delete_file("keep"));
  EXPECT_TRUE(fs::exists(dir.path() / "keep" / "inner"));
}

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
  EXPECT_EQ(dir.read("run-arguments"), "$$$$$$$$.$$$\na b\n*\n'q'\n$(x)\n");
  EXPECT_EQ(rig.terminal.suspends(), 1);
  EXPECT_EQ(rig.terminal.resumes(), 1);
  EXPECT_GT(rig.terminal.presents(), presents);  // the screen drawn again afterwards
}

TEST(RunProgram, ExitStatusOrMinusOneWhenItCannotStart) {
  test::TempDir dir;
  dir.write("killed", "#!/bin/sh\nkill -9 $$\n");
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
  EXPECT_EQ(dir.read("run-input"), "");
}

TEST(RunProgramCaptured, KeepsTheHeadOfAVeryLongOutputAndStillEnds) {
  test::TempDir dir;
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

}  // namespace
}  // namespace vur
