/*
 * Checks how a directory's files become a list of CP866 names and how the picker lets the user
 * choose one from the keyboard. The listing tests create files in a temporary directory, then read
 * names and contents back through relative paths, so that directory has to be the current one. The
 * picker tests add a window, queue the keys, run the picker to its end and compare the name it
 * returns. Several also record the frames drawn meanwhile and compare their text and colour
 * attributes with what the user should see.
 */
#include "screen/file_picker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "platform/system_services.h"
#include "support/screen.h"

namespace vur {
namespace {

namespace fs = std::filesystem;
using test::cp;
using test::pad;

// Listed names are CP866 bytes, so they are converted before being compared with the UTF-8
// literals of this source.
std::vector<std::string> utf8(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& n : names) out.push_back(cp866::to_utf8(n));
  return out;
}

TEST(MatchingFiles, RegularFilesOfTheExtensionInAnyCaseSortedWithoutRegardToCase) {
  // "rul" has no dot and "x.rul.bak" ends in another extension, so neither matches; ".rul" does,
  // because the star may stand for nothing.
  test::TempDir dir;
  for (const char* name : {"b.rul", "A.RUL", "c.Rul", "notes.txt", "rul", "x.rul.bak", "Грипп.rul",
                           "астма.rul", "Бронхит.RUL", ".rul", "a.b.rul"})
    dir.write(name, "");
  fs::create_directory(dir.path() / "folder.rul");
  // Link targets are relative to the directory that holds the link, so "b.rul" here is the file
  // written above.
  fs::create_symlink("b.rul", dir.path() / "link.rul");      // to a file: listed
  fs::create_symlink("folder.rul", dir.path() / "dir.rul");  // to a directory: not

  // Plain byte order would put "A.RUL" before "a.b.rul". With case ignored the first difference is
  // 'b' against 'r', so "a.b.rul" leads; likewise "астма" comes before "Бронхит".
  EXPECT_EQ(utf8(matching_files("", "*.rul")),
            (std::vector<std::string>{".rul", "a.b.rul", "A.RUL", "b.rul", "c.Rul", "link.rul",
                                      "астма.rul", "Бронхит.RUL", "Грипп.rul"}));
  EXPECT_EQ(utf8(matching_files("", "*.TXT")), std::vector<std::string>{"notes.txt"});
}

TEST(MatchingFiles, ShowsNamesWithoutACp866FormWithPlaceholdersAndOpensThem) {
  test::TempDir dir;
  dir.write("café.rul", "cafe");          // é has no CP866 form
  dir.write("\xFF\xFE.rul", "not utf8");  // not UTF-8 at all
  dir.write("ok.rul", "ok");
  dir.write("a✓b.rul", "first");  // two names that look the same
  dir.write("a✗b.rul", "second");
  EXPECT_EQ(utf8(matching_files("", "*.rul")),
            (std::vector<std::string>{"??.rul", "a?b.rul", "a?b.rul", "caf?.rul", "ok.rul"}));
  // Each placeholder name opens its own file; a name shown for two files opens neither.
  EXPECT_EQ(read_text_file("caf?.rul"), "cafe");
  EXPECT_EQ(read_text_file("??.rul"), "not utf8");
  EXPECT_EQ(read_text_file("ok.rul"), "ok");
  EXPECT_THROW(read_text_file("a?b.rul"), PlatformError);
  // No file is shown under this name: é accounts for a single '?', not two.
  EXPECT_THROW(read_text_file("caf??.rul"), PlatformError);
  // A file really named with '?' is its own file.
  dir.write("caf?.rul", "real");
  // Now "café.rul" and the new file are both shown as "caf?.rul", yet the open succeeds: an exact
  // name wins over a placeholder match.
  EXPECT_EQ(read_text_file("caf?.rul"), "real");
  // In another directory too.
  fs::create_directory("sub");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // read below.
  std::ofstream("sub/naïve.rul") << "sub";
  EXPECT_EQ(read_text_file("sub/na?ve.rul"), "sub");
}

TEST(MatchingFiles, ReadsAnotherDirectoryAndFailsOnAMissingOne) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "наборы");
  std::ofstream(dir.path() / "наборы" / "один.rul") << "";
  EXPECT_EQ(utf8(matching_files(cp("наборы"), "*.rul")), std::vector<std::string>{"один.rul"});
  try {
    matching_files(cp("нет"), "*.rul");
    ADD_FAILURE() << "no error for a missing directory";
  } catch (const PlatformError& e) {
    // The error carries the directory's name in CP866, as it was passed in.
    EXPECT_EQ(cp866::to_utf8(e.file()), "нет");
  }
}

// The picker of the rule-set commands: window 44, 10x26 with a frame, 8 rows of 24 columns.
struct PickerRig : test::Rig {
  test::TempDir dir;
  PickerRig() {
    console.make_window(
        WindowSpec{44, 0x70, 0x70, cp("ВЫБЕРИТЕ НАБОР ПРАВИЛ"), 10, 15, 10, 26, kDoubleFrame});
  }
  // The 24 cells of a text row of the picker.
  std::string item(const ScreenGrid& grid, int r) { return test::cells_text(grid, 11 + r, 16, 24); }
  // The keys are queued before the call, so they must include one that ends the picker. An empty
  // queue afterwards shows that it took them all and did not return early.
  std::optional<std::string> pick(const std::string& keys) {
    terminal.push(keys);
    auto name = pick_file(console, "", "*.rul");
    EXPECT_EQ(terminal.keys_left(), 0u);
    return name;
  }
};

TEST(PickFile, ListsTheFilesHighlightsTheChoiceAndReturnsItOnEnter) {
  PickerRig rig;
  for (const char* name : {"zeta.rul", "Alpha.rul", "мед.rul"}) rig.dir.write(name, "");
  rig.terminal.record_frames(true);

  // The choice goes from index 0 to 1, 2 and back to 1, which is "zeta.rul", as Latin names sort
  // before Cyrillic ones.
  auto name = rig.pick(keys::kDown + keys::kDown + keys::kUp + keys::kEnter);

  ASSERT_EQ(name, std::optional<std::string>("zeta.rul"));
  const ScreenGrid& first = rig.terminal.frames().front();
  EXPECT_EQ(rig.item(first, 0), pad("Alpha.rul", 24));
  EXPECT_EQ(rig.item(first, 1), pad("zeta.rul", 24));
  EXPECT_EQ(rig.item(first, 2), pad("мед.rul", 24));
  EXPECT_EQ(rig.item(first, 3), pad("", 24));
  EXPECT_EQ(test::attr_at(first, 11, 16), 0x07);  // reverse of 0x70, the whole row
  EXPECT_EQ(test::attr_at(first, 11, 39), 0x07);
  EXPECT_EQ(test::attr_at(first, 12, 16), 0x70);
  const ScreenGrid& last = rig.terminal.frames().back();
  EXPECT_EQ(test::attr_at(last, 11, 16), 0x70);
  EXPECT_EQ(test::attr_at(last, 12, 16), 0x07);
}

TEST(PickFile, EscCancels) {
  PickerRig rig;
  rig.dir.write("a.rul", "");
  // Moving first shows that Esc drops a choice already changed.
  EXPECT_EQ(rig.pick(keys::kDown + keys::kEsc), std::nullopt);
}

TEST(PickFile, ScrollsALongList) {
  PickerRig rig;
  // The leading zero makes name order equal number order; without it "f10" would sort before "f2".
  for (int i = 1; i <= 12; ++i)
    rig.dir.write("f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".rul", "");
  // Eight of the twelve files fit, so the top row ranges from file 1 to file 5. The list scrolls
  // only as far as the choice needs: eight Downs reach file 9, and the top becomes 9 - 7 = 2. A
  // page moves the choice by 8 and stops at the ends: 1, 9, then 12 rather than 17, and PgUp from
  // there gives 4.
  struct Case {
    std::string keys;
    int first_shown;  // number of the file on the top row
    int chosen;       // number of the file chosen
  } cases[] = {
      {keys::kDown, 1, 2},
      {std::string() + keys::kDown + keys::kDown + keys::kDown + keys::kDown + keys::kDown +
           keys::kDown + keys::kDown + keys::kDown,
       2, 9},
      {keys::kEnd, 5, 12},
      {keys::kEnd + keys::kUp + keys::kUp + keys::kUp + keys::kUp + keys::kUp + keys::kUp +
           keys::kUp + keys::kUp,
       4, 4},
      {keys::kPgDn, 2, 9},
      {keys::kPgDn + keys::kPgDn, 5, 12},
      {keys::kPgDn + keys::kPgDn + keys::kPgUp, 4, 4},
      {keys::kEnd + keys::kHome, 1, 1},
      {keys::kUp, 1, 1},
      {keys::kEnd + keys::kDown, 5, 12},
  };
  // The cases share one rig, so they also show that a new call starts at the first file: the first
  // case ends on file 2, yet eight Downs in the second reach 9, not 10.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    rig.terminal.record_frames(true);
    auto name = rig.pick(c.keys + keys::kEnter);
    char expected[16];
    std::snprintf(expected, sizeof expected, "f%02d.rul", c.chosen);
    EXPECT_EQ(name, std::optional<std::string>(expected));
    const ScreenGrid& shown = rig.terminal.frames().back();
    for (int r = 0; r < 8; ++r) {
      char row_name[16];
      std::snprintf(row_name, sizeof row_name, "f%02d.rul", c.first_shown + r);
      EXPECT_EQ(rig.item(shown, r), pad(row_name, 24));
      // Only the chosen file's row may be reversed, so a highlight left behind by scrolling fails
      // here.
      EXPECT_EQ(test::attr_at(shown, 11 + r, 20), c.first_shown + r == c.chosen ? 0x07 : 0x70);
    }
  }
}

TEST(PickFile, ATypedLetterMovesToTheNextNameWithIt) {
  PickerRig rig;
  for (const char* name : {"apple.rul", "berry.rul", "bean.rul", "Бор.rul"})
    rig.dir.write(name, "");
  // The order is apple, bean, berry, Бор. The search starts after the current choice and wraps
  // round, so a third "b" returns to bean.
  EXPECT_EQ(rig.pick("b" + keys::kEnter), std::optional<std::string>("bean.rul"));
  EXPECT_EQ(rig.pick("bb" + keys::kEnter), std::optional<std::string>("berry.rul"));
  EXPECT_EQ(rig.pick("bbb" + keys::kEnter), std::optional<std::string>("bean.rul"));
  // A small letter finds a name with a capital, in Cyrillic too.
  EXPECT_EQ(rig.pick(cp("б") + keys::kEnter), std::optional<std::string>(cp("Бор.rul")));
  // A letter that begins no name leaves the choice where it was.
  EXPECT_EQ(rig.pick("x" + keys::kEnter), std::optional<std::string>("apple.rul"));
}

TEST(PickFile, ALongNameIsCutWithAMarkButReturnedWhole) {
  PickerRig rig;
  const std::string fits = "rule-set-of-twenty-4.rul";  // 24 characters, the row's width
  const std::string longer = fits + ".rul";             // the same first 24 characters
  const std::string long_name = "a-very-long-rule-set-name-indeed.rul";
  for (const std::string& name : {fits, longer, long_name}) rig.dir.write(name, "");
  rig.terminal.record_frames(true);
  // A name sorts before a longer one that begins with it, so two Downs pass the long name and
  // "fits" to reach "longer".
  EXPECT_EQ(rig.pick(keys::kDown + keys::kDown + keys::kEnter), longer);
  const ScreenGrid& shown = rig.terminal.frames().back();
  const std::string left(15, ' ');
  // A cut name keeps 23 characters and gives the 24th column to the mark; a name of exactly 24 is
  // shown without one.
  EXPECT_EQ(test::row_text(shown, 11), pad(left + "║a-very-long-rule-set-na►║"));
  EXPECT_EQ(test::row_text(shown, 12), pad(left + "║rule-set-of-twenty-4.rul║"));
  EXPECT_EQ(test::row_text(shown, 13), pad(left + "║rule-set-of-twenty-4.ru►║"));
  EXPECT_EQ(rig.pick(keys::kEnter), long_name);
}

TEST(PickFile, NoMatchingFileSaysSoWaitsForAKeyAndCancels) {
  PickerRig rig;
  rig.dir.write("notes.txt", "");
  rig.terminal.record_frames(true);
  // With nothing to choose from, "x" is not a letter search: it is the key that closes the
  // message, and the result is the same as after Esc.
  EXPECT_EQ(rig.pick("x"), std::nullopt);
  const ScreenGrid& shown = rig.terminal.frames().back();
  EXPECT_EQ(rig.item(shown, 0), pad("Нет файлов *.rul", 24));
  EXPECT_EQ(rig.item(shown, 2), pad("Нажмите любую клавишу", 24));
}

}  // namespace
}  // namespace vur
