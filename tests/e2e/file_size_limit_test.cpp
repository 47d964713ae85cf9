// Under a file-size limit (ulimit -f) a command that writes a file fails with its message and
// exit status, instead of being killed by the kernel, and leaves no part of the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_command.h"

namespace vur::e2e {
namespace {

namespace fs = std::filesystem;

TEST(FileSizeLimitCommands, ACaseFileTooLargeForTheLimitIsAnErrorAndNoFile) {
  const fs::path dir = fs::path(::testing::TempDir()) / "vurshell-size-limit-e2e";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const auto run = run_command({"prlimit", "--fsize=20", VUR_SHELL_BINARY, "consult",
                                std::string(VUR_SOURCE_DATA_DIR) + "/examples/car.rul", "--answers",
                                std::string(VUR_TEST_FIXTURE_DIR) + "/cli/car.answers",
                                "--save-case", (dir / "car.case").string()});
  EXPECT_NE(run.status, -1) << "ended by a signal";
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("Не удается записать файл: файл слишком велик"), std::string::npos)
      << run.output;
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vur::e2e
