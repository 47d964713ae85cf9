#include "screen/help_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/cp866.h"
#include "platform/system_services.h"
#include "platform/text_encoding.h"
#include "support/screen.h"

namespace vur {
namespace {

namespace fs = std::filesystem;
using test::cp;
using test::pad;

const std::string kDeliveredHelp = std::string(VUR_SOURCE_DATA_DIR) + "/vurshell.hlp";

// The line of the text that holds the byte at pos (without its line end), as UTF-8.
std::string line_at(const std::string& text, std::size_t pos) {
  std::size_t start = text.rfind('\n', pos);
  start = start == std::string::npos ? 0 : start + 1;
  std::size_t end = text.find("\r\n", pos);
  return cp866::to_utf8(text.substr(start, end - start));
}

TEST(DeliveredHelpFile, PositionsUsedByTheDialogsPointAtTheirMenus) {
  const std::string text = read_text_file(kDeliveredHelp);
  ASSERT_GT(text.size(), 1000u);
  // The result menu (40) and the formula menu (50) share the opening summary, on lines of
  // their own, so the cursor shows which is meant.
  EXPECT_EQ(line_at(text, 40), "  Меню результата:   ДАЛЬШЕ / КАК / СПРАВКА");
  EXPECT_EQ(line_at(text, 50), "  Меню формулы:      ДАЛЬШЕ / ПОЧЕМУ / СПРАВКА");
  // The answer menu's section begins exactly at 1000.
  EXPECT_EQ(text.substr(998, 2), "\r\n");
  EXPECT_EQ(line_at(text, 1000), "МЕНЮ ОТВЕТА");
  const std::string section = cp866::to_utf8(text.substr(1000, 800));
  for (const char* item : {"ДА ", "НЕТ ", "ПОЧЕМУ ", "КОЭФФИЦИЕНТ ", "СПРАВКА "})
    EXPECT_NE(section.find(std::string("  ") + item), std::string::npos) << item;
}

TEST(DeliveredHelpFile, IsCp866TextWithCrLfLinesThatFitTheViewer) {
  const std::string text = read_text_file(kDeliveredHelp);
  EXPECT_EQ(guess_encoding(text), TextEncoding::cp866) << "the help file must be CP866, not UTF-8";
  ASSERT_TRUE(text.ends_with("\r\n"));
  std::size_t line_start = 0;
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\r') {
      ASSERT_EQ(text[i + 1], '\n') << "a CR without LF on line " << line;
      // The viewer of the help window shows 74 columns.
      EXPECT_LE(i - line_start, 74u) << "line " << line << " is too long";
      EXPECT_NE(i > line_start ? text[i - 1] : 'x', ' ') << "trailing blank on line " << line;
      line_start = i + 2;
      ++line;
      ++i;
      continue;
    }
    ASSERT_FALSE(b < 0x20 || b == 0x7F) << "control byte " << int(b) << " on line " << line;
    // Russian letters and the few signs of the text: no box drawing or stray upper bytes.
    ASSERT_TRUE(b <= 0xAF || (b >= 0xE0 && b <= 0xF1)) << "byte " << int(b) << " on line " << line;
  }
}

TEST(FindHelpFile, CurrentDirectoryFirstThenTheDataDirectoriesInOrder) {
  test::TempDir dir;
  for (const char* sub : {"one", "two", "three"}) fs::create_directory(dir.path() / sub);
  fs::create_directory(dir.path() / "one" / "vurshell.hlp");  // a directory is no help file
  dir.write("two/vurshell.hlp", "2");
  dir.write("three/vurshell.hlp", "3");
  const std::vector<fs::path> dirs = {dir.path() / "one", dir.path() / "two", dir.path() / "three"};

  EXPECT_EQ(find_help_file(dirs), dir.path() / "two" / "vurshell.hlp");
  EXPECT_EQ(find_help_file({dir.path() / "three", dir.path() / "two"}),
            dir.path() / "three" / "vurshell.hlp");
  EXPECT_EQ(find_help_file({dir.path() / "one"}), std::nullopt);
  dir.write("vurshell.hlp", "here");
  EXPECT_EQ(find_help_file(dirs), fs::path("vurshell.hlp"));
}

TEST(LoadHelpText, ReadsTheFileFound) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "data");
  dir.write("data/vurshell.hlp", cp("Справка\r\n"));
  test::Rig rig;
  rig.ctx.data_dirs = {dir.path() / "data"};
  EXPECT_EQ(load_help_text(rig.ctx), cp("Справка\r\n"));
}

TEST(LoadHelpText, AMissingFileIsReportedWithWhereItWasLookedFor) {
  test::TempDir dir;
  test::Rig rig;
  rig.ctx.data_dirs = {"/nowhere/vur"};
  rig.console.make_window(WindowSpec{1, 0x34, 0, "", 1, 0, 23, 80});
  const ScreenGrid before = rig.grid();
  rig.terminal.record_frames(true);
  rig.terminal.push(keys::kEnter);

  EXPECT_EQ(load_help_text(rig.ctx), std::nullopt);

  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  const std::string shown = test::screen_dump(rig.terminal.frames().back());
  EXPECT_NE(shown.find("Не найден файл справки vurshell.hlp"), std::string::npos) << shown;
  EXPECT_NE(shown.find("в текущем каталоге " + dir.path().string()), std::string::npos) << shown;
  EXPECT_NE(shown.find("в /nowhere/vur"), std::string::npos) << shown;
  EXPECT_EQ(rig.grid(), before);
  EXPECT_EQ(rig.console.current_window(), 1);
}

// A help file that is found but cannot be read (here one too large for any read: a file with a
// hole, which takes no room on the disk) is reported; nothing is shown and the windows are as
// they were.
TEST(LoadHelpText, AFileThatCannotBeReadIsReportedAndNothingIsShown) {
  test::TempDir dir;
  dir.write("vurshell.hlp", "");
  fs::resize_file(dir.path() / "vurshell.hlp", kFileSizeLimit + 1);
  test::Rig rig;
  rig.console.make_window(WindowSpec{1, 0x34, 0, "", 1, 0, 23, 80});
  const ScreenGrid before = rig.grid();
  rig.terminal.record_frames(true);
  rig.terminal.push(keys::kEnter);
  EXPECT_EQ(load_help_text(rig.ctx), std::nullopt);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  ASSERT_FALSE(rig.terminal.frames().empty());
  const ScreenGrid& shown = rig.terminal.frames().back();
  const std::vector<std::string> box = {
      "               ╔════════════════════ ОШИБКА ════════════════════╗",
      "               ║ Файл: vurshell.hlp                             ║",
      "               ║ Не удается прочитать файл: файл больше 1024 МБ ║",
      "               ║                                                ║",
      "               ║   нажмите ENTER                                ║",
      "               ╚════════════════════════════════════════════════╝",
  };
  for (int r = 0; r < 6; ++r)
    EXPECT_EQ(test::row_text(shown, 9 + r), pad(box[r])) << test::screen_dump(shown);
  EXPECT_EQ(rig.grid(), before);
  EXPECT_EQ(rig.console.current_window(), 1);
}

// A FIFO or a directory of that name is no help file: the search passes over it (a FIFO is never
// opened, so nothing waits for a writer), to the next place or to the message that none was found.
TEST(LoadHelpText, AFifoOrADirectoryNamedAsTheHelpFileIsPassedOver) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "directory");
    test::TempDir dir;
    if (fifo)
      ASSERT_EQ(mkfifo("vurshell.hlp", 0600), 0);
    else
      fs::create_directory("vurshell.hlp");
    fs::create_directory(dir.path() / "data");
    fs::create_directory(dir.path() / "data" / "vurshell.hlp");
    fs::create_directory(dir.path() / "more");
    dir.write("more/vurshell.hlp", cp("Справка\r\n"));
    test::Rig rig;
    rig.ctx.data_dirs = {dir.path() / "data", dir.path() / "more"};
    EXPECT_EQ(load_help_text(rig.ctx), cp("Справка\r\n"));

    // Where it is the only one, the message is the one for no file at all, to the cell.
    rig.ctx.data_dirs = {dir.path() / "data"};
    rig.terminal.record_frames(true);
    rig.terminal.push(keys::kEnter);
    EXPECT_EQ(load_help_text(rig.ctx), std::nullopt);
    ASSERT_FALSE(rig.terminal.frames().empty());
    const ScreenGrid shown = rig.terminal.frames().back();
    fs::remove("vurshell.hlp");
    rig.terminal.push(keys::kEnter);
    EXPECT_EQ(load_help_text(rig.ctx), std::nullopt);
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
    EXPECT_EQ(shown, rig.terminal.frames().back()) << test::screen_dump(shown);
    EXPECT_NE(test::screen_dump(shown).find("║ Не найден файл справки vurshell.hlp"),
              std::string::npos)
        << test::screen_dump(shown);
  }
}

}  // namespace
}  // namespace vur
