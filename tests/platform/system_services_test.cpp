#include "platform/system_services.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "support/files.h"

namespace vur {
namespace {

namespace fs = std::filesystem;
using test::cp;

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

}  // namespace
}  // namespace vur
