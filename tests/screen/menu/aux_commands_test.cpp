#include "screen/menu/aux_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/aux/scoped_env.h"
#include "platform/cp866.h"
#include "platform/system_services.h"
#include "screen/layout.h"
#include "screen/listing_file.h"
#include "screen/menu/main_menu.h"
#include "support/screen.h"

namespace vur {
namespace {

namespace fs = std::filesystem;
using test::cp;
using test::pad;

const std::string kFixtures = std::string(VUR_TEST_FIXTURE_DIR) + "/aux";

using test::repeat;

// A shell with its layout and the main window current, in a temporary directory that holds no
// help file.
struct ShellRig : test::Rig {
  test::TempDir dir;
  ShellRig() {
    create_layout(console);
    write_title_line(console);
    // write_title_line leaves the title window current, so the main window has to be selected
    // after it.
    console.select_window(win::main);
  }
  std::string dump(const ScreenGrid& grid) { return test::screen_dump(grid); }
};

TEST(ShowAbout, FillsTheAboutWindowAndWaitsForEnter) {
  ShellRig rig;
  rig.terminal.record_frames(true);
  // The letters before Enter must be swallowed without closing the box; with no keys left at the
  // end, the box waited for Enter itself.
  rig.terminal.type_line("ignored");
  show_about(rig.ctx);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);

  const ScreenGrid& shown = rig.terminal.frames().front();
  // Ten blanks on either side of a 60-column box fill the 80 columns: 10 + 1 + 58 + 1 + 10.
  const std::string edge = "          ";
  auto inside = [&](const std::string& text) { return edge + "║" + pad(text, 58) + "║" + edge; };
  const std::vector<std::string> expected = {
      edge + "╔" + repeat("═", 58) + "╗" + edge,
      inside("            Вольный институт прикладной логики"),
      inside("          Кафедра систем, основанных на знаниях"),
      inside(""),
      inside(""),
      inside("                     Дипломная работа"),
      inside(""),
      inside(""),
      inside("      Программа построена на экспертной оболочке VUR"),
      inside(" По книге: Т.К. Залесский, \"Правила и уверенность\", 1989"),
      inside(""),
      inside(""),
      inside("             Разработчик: студент О.В. Ветров"),
      inside("            Руководитель: доцент Л.Н. Калинова"),
      inside(""),
      inside(""),
      inside("                  г. Верескогорск, 1991"),
      edge + "╚" + repeat("═", 58) + "╝" + edge,
  };
  // The 18 expected rows take screen rows 3 to 20.
  for (int r = 0; r < 18; ++r) EXPECT_EQ(test::row_text(shown, 3 + r), expected[r]) << r;
  EXPECT_EQ(test::attr_at(shown, 3, 10), 0x1E);
  EXPECT_EQ(test::attr_at(shown, 4, 30), 0x1E);
  EXPECT_EQ(test::row_text(shown, 24), pad(repeat(" ", 24) + " Для продолжения нажмите ENTER"));
  EXPECT_EQ(test::attr_at(shown, 24, 0), 0x1E);
}

TEST(ShowAbout, LeavesTheScreenAsItWasButForTheClearedMainWindow) {
  ShellRig rig;
  rig.console.write(cp("что-то в главном окне"));
  ScreenGrid expected = rig.grid();
  // The main window covers rows 1 to 23. The command clears it, so the text written above must not
  // come back, while rows 0 and 24 stay as they were.
  for (int r = 1; r <= 23; ++r)
    for (int c = 0; c < 80; ++c) expected.at(r, c) = Cell{' ', 0x34};
  const int windows = rig.console.window_count();
  rig.terminal.push(keys::kEnter);

  show_about(rig.ctx);

  EXPECT_EQ(rig.grid(), expected) << rig.dump(rig.grid());
  EXPECT_EQ(rig.console.window_count(), windows);
  EXPECT_EQ(rig.console.current_window(), win::main);
}

// The help text opened by the dialogs: window 32 at row 10, its title beginning with a Latin C.
TEST(ShowHelpAt, OpensTheHelpWindowWithTheCursorOnThePosition) {
  // Kept in CP866 as on disk: help positions are byte offsets, and with one byte for each
  // character an offset within a line is also a column offset.
  const std::string help = read_text_file(std::string(VUR_SOURCE_DATA_DIR) + "/vurshell.hlp");
  // Several positions are tried, so that a cursor merely left at the start of the text would not
  // pass.
  for (std::size_t position : {40u, 50u, 1000u}) {
    SCOPED_TRACE(position);
    ShellRig rig;
    // The first directory does not exist, so the search has to go on to the second one.
    rig.ctx.data_dirs = {"/nowhere/vur", VUR_SOURCE_DATA_DIR};
    rig.console.select_window(win::consultation);
    const ScreenGrid before = rig.grid();
    const int windows = rig.console.window_count();
    rig.terminal.record_frames(true);
    rig.terminal.push(keys::f(10));

    show_help_at(rig.ctx, position);

    ASSERT_FALSE(rig.terminal.frames().empty());
    const ScreenGrid& shown = rig.terminal.frames().front();
    // The title has 7 characters, which leaves 71 of the 78 inner columns for the line: 35 before
    // it and the odd one after it, 36. The "C" is the Latin letter and does not compare equal to
    // the Cyrillic one.
    EXPECT_EQ(test::row_text(shown, 10),
              "┌" + repeat("─", 35) + "C" + "ПРАВКА" + repeat("─", 36) + "┐");
    EXPECT_EQ(test::attr_at(shown, 10, 0), 0x70);
    const CursorPos cursor = rig.terminal.cursor();
    EXPECT_GE(cursor.row, 11);
    EXPECT_LE(cursor.row, 22);
    // When no line break comes before the position, rfind gives npos, and adding 1 wraps it to 0,
    // the start of the text.
    const std::size_t line_start = help.rfind('\n', position) + 1;
    const std::string line = help.substr(line_start, help.find('\r', position) - line_start);
    // The row under the cursor must hold the very line that contains the position, whatever way
    // the text was scrolled.
    EXPECT_EQ(test::cells_text(shown, cursor.row, 1, static_cast<int>(line.size())),
              cp866::to_utf8(line));
    // Column 0 is the frame, so the text starts at column 1.
    EXPECT_EQ(cursor.col, 1 + static_cast<int>(position - line_start));

    EXPECT_EQ(rig.grid(), before);
    EXPECT_EQ(rig.console.window_count(), windows);
    EXPECT_EQ(rig.console.current_window(), win::consultation);
  }
}

TEST(ShowHelpAt, WithoutAHelpFileSaysSoAndGivesTheCallerItsWindowBack) {
  ShellRig rig;
  // Neither this directory nor the current one has the help file, so the search runs out.
  rig.ctx.data_dirs = {rig.dir.path() / "data"};
  rig.console.select_window(win::results);
  const ScreenGrid before = rig.grid();
  rig.terminal.record_frames(true);
  // Closes the message; a command that did not wait for it would leave the key in the script.
  rig.terminal.push(keys::kEnter);

  show_help_at(rig.ctx, 1000);

  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  const std::string shown = rig.dump(rig.terminal.frames().back());
  EXPECT_NE(shown.find("Не найден файл справки vurshell.hlp"), std::string::npos) << shown;
  EXPECT_EQ(rig.grid(), before);
  EXPECT_EQ(rig.console.current_window(), win::results);
}

TEST(ShowHelpText, ShowsTheHelpFileOfTheCurrentDirectoryInTheViewerWindow) {
  ShellRig rig;
  rig.dir.write("vurshell.hlp", cp("Первая строка справки\r\nВторая\r\n"));
  rig.ctx.data_dirs = {VUR_SOURCE_DATA_DIR};  // the current directory comes first
  const ScreenGrid before = rig.grid();
  rig.terminal.record_frames(true);
  // ESC ends the viewer, after which the screen must be as it was before.
  rig.terminal.push(keys::kEsc);

  show_help_text(rig.ctx);

  const ScreenGrid& shown = rig.terminal.frames().back();
  EXPECT_EQ(test::row_text(shown, 1),
            "  ┌" + repeat("─", 22) + "ПРОСМОТР СПРАВОЧНОЙ ИНФОРМАЦИИ" + repeat("─", 22) + "┐  ");
  EXPECT_EQ(test::attr_at(shown, 1, 2), 0x74);
  EXPECT_EQ(test::cells_text(shown, 2, 3, 30), pad("Первая строка справки", 30));
  EXPECT_EQ(test::cells_text(shown, 3, 3, 30), pad("Вторая", 30));
  EXPECT_EQ(rig.grid(), before);
}

// The editor window of the rule-file command, 23x76 at (1, 2) with the double frame.
std::string editor_title_row() {
  // 21 title characters in 74 inner columns leave 53 for the line: 26 on the left and 27 on the
  // right.
  const std::string title = "Редактирование правил";
  return "  ╔" + repeat("═", 26) + title + repeat("═", 27) + "╗  ";
}

TEST(EditRuleFile, CancellingThePickerEndsTheCommand) {
  ShellRig rig;
  rig.dir.write("a.rul", "");
  const ScreenGrid before = rig.grid();
  const int windows = rig.console.window_count();
  rig.terminal.record_frames(true);
  rig.terminal.push(keys::kEsc);

  edit_rule_file(rig.ctx);

  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  // The editor window is already on the screen while the picker waits, so cancelling has to remove
  // both.
  EXPECT_EQ(test::row_text(rig.terminal.frames().back(), 1), editor_title_row());
  EXPECT_EQ(rig.grid(), before);
  EXPECT_EQ(rig.console.window_count(), windows);
}

TEST(EditRuleFile, OpensTheChosenFileInTheEditorAndWritesNothingItself) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"CP866", cp("terminal_node(\"кашель\")\r\n")},
      {"UTF-8 from a modern editor", "terminal_node(\"кашель\")\r\n"},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFterminal_node(\"кашель\")\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShellRig rig;
    rig.dir.write("car.rul", c.bytes);
    const ScreenGrid before = rig.grid();
    rig.terminal.record_frames(true);
    // Enter takes the file in the picker, Del changes the text so that there is something to save,
    // and F10 asks to leave. The letter typed next is the "no" to saving.
    rig.terminal.push(keys::kEnter + keys::kDel + keys::f(10));
    rig.terminal.type("Н");  // leave without saving the change

    edit_rule_file(rig.ctx);

    EXPECT_EQ(rig.terminal.keys_left(), 0u);
    const auto& frames = rig.terminal.frames();
    // Stops here if the second frame is missing, since the checks below index it; the first frame
    // belongs to the picker.
    ASSERT_GE(frames.size(), 2u);
    // The frame after the choice: the file in the editor.
    EXPECT_EQ(test::row_text(frames[1], 1), editor_title_row());
    // All three encodings must look the same in the editor, and the byte-order mark must not
    // appear as text.
    EXPECT_EQ(test::cells_text(frames[1], 2, 3, 30), pad("terminal_node(\"кашель\")", 30));
    // The bytes on disk stay exactly as given, so neither opening nor leaving may convert the
    // file.
    EXPECT_EQ(rig.dir.read("car.rul"), c.bytes);
    EXPECT_EQ(rig.grid(), before);
  }
}

TEST(EditRuleFile, TheEditorSavesAFileBackInTheEncodingItHasOnDisk) {
  const std::string text = cp("terminal_node(\"кашель\")\r\n");
  const std::string edited = cp("terminal_node(\"кашель\")!\r\n");
  struct Case {
    // The same edit is expected in three byte forms. The text is handled as CP866 in the editor,
    // so the encoding and the byte-order mark found on opening have to be remembered until the
    // file is saved.
    const char* what;
    std::string bytes;
    std::string saved;
  } cases[] = {
      {"CP866", text, edited},
      {"UTF-8", cp866::to_utf8(text), cp866::to_utf8(edited)},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + cp866::to_utf8(text),
       "\xEF\xBB\xBF" + cp866::to_utf8(edited)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShellRig rig;
    rig.dir.write("car.rul", c.bytes);
    // "!" goes in at the end of the first line, F2 followed by Enter saves, and F10 then leaves.
    // No answer is queued after F10, because nothing is unsaved any more.
    rig.terminal.push(keys::kEnter + keys::kEnd + "!" + keys::f(2) + keys::kEnter + keys::f(10));
    edit_rule_file(rig.ctx);
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
    EXPECT_EQ(rig.dir.read("car.rul"), c.saved);
  }
}

TEST(EditRuleFile, AUtf8FileWithACharacterCp866LacksIsNotOpened) {
  ShellRig rig;
  // The dash is the character that CP866 lacks. It is reported in column 23 because columns count
  // characters: 16 up to the quotation mark, 5 letters and a blank come before it. Counted in
  // UTF-8 bytes it would be 28.
  const std::string bytes = "hypotesis_node(\"грипп — вирус\")\r\n";
  rig.dir.write("car.rul", bytes);
  rig.terminal.record_frames(true);
  rig.terminal.push(keys::kEnter + keys::kEnter);  // picks the file, closes the message
  run_menu_command(rig.ctx, 7);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  const ScreenGrid& message = rig.terminal.frames().back();
  EXPECT_EQ(test::row_text(message, 10),
            pad("         ║ Файл: car.rul, строка 1                                   ║"));
  EXPECT_EQ(test::row_text(message, 11),
            pad("         ║ Знак U+2014 в столбце 23 не имеет формы в кодировке CP866 ║"));
  // The refused file must keep its bytes, with nothing replaced by a substitute character.
  EXPECT_EQ(rig.dir.read("car.rul"), bytes);
  // The editor window is opened before the file is chosen, so a failure to load has to take it
  // down again.
  EXPECT_FALSE(rig.console.has_window(win::editor));
}

// A rule set of two rules and its nodes, for the printing tests.
void fill(FactStore& store) {
  // One rule with a single premise, whose second polarity and premise are kEmpty, and one that
  // joins two premises.
  store.vur.add_last(Rule{"s", cp("д"), cp("грипп"), "pos", cp("кашель"), kEmpty, kEmpty, 0.8});
  store.vur.add_last(Rule{"a", cp("н"), cp("грипп"), "pos", cp("жар"), "neg", cp("насморк"), 0.65});
  store.terminal_node.add_last(TerminalNode{cp("кашель")});
  store.hypotesis_node.add_last(HypotesisNode{cp("грипп")});
}

// Gives the listing's CP866 bytes for comparison. The file is deleted again because a listing is
// refused when its name is taken, so leaving it would make the print command under test fail.
std::string listing_of(test::Rig& rig) {
  write_listing_file(rig.console, rig.store);
  std::string bytes = read_text_file(kListingFile);
  delete_file(kListingFile);
  return bytes;
}

TEST(PrintRuleSet, SendsTheListingFileToTheSpoolerAndRemovesIt) {
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty rule set" : "two rules");
    ShellRig rig;
    if (!empty) fill(rig.store);
    const std::string listing = listing_of(rig);
    test::ScopedEnv path("PATH", test::path_with(kFixtures + "/lp-prints"));
    const ScreenGrid before = rig.grid();

    print_rule_set(rig.ctx);

    // The name with its "$" characters reaches the spooler untouched.
    EXPECT_EQ(rig.dir.read("lp-arguments"), "$$$$$$$$.$$$\n");
    // In UTF-8, as the print system reads it: Cyrillic letters arrive as two bytes each.
    EXPECT_EQ(rig.dir.read("lp-bytes"), cp866::to_utf8(listing));
    if (!empty) {
      EXPECT_NE(rig.dir.read("lp-bytes").find("       ТО   грипп\r\n"), std::string::npos);
    }
    if (empty) {
      EXPECT_EQ(listing, "");
    }
    // The listing is only a carrier for the spooler and must be gone once printing is over.
    EXPECT_FALSE(fs::exists(rig.dir.path() / "$$$$$$$$.$$$"));
    EXPECT_EQ(rig.grid(), before);  // success says nothing
  }
}

TEST(PrintRuleSet, ASpoolerFailureIsShownAndTheFileRemovedAnyway) {
  struct Case {
    const char* what;
    // Becomes the whole PATH, not an addition to it; otherwise a real lp on the machine could be
    // found and the missing spooler would not be tested.
    std::string path;
    // Fragments that must each appear somewhere on the message screen; the spooler's own error
    // text is among them.
    std::vector<std::string> shown;
  } cases[] = {
      {"the spooler fails",
       kFixtures + "/lp-fails",
       {"Печать не выполнена: программа lp вернула код 1",
        "lp: Error - no default destination available."}},
      {"there is no spooler",
       kFixtures + "/bin",  // stand-ins, but no lp among them
       {"Не удается запустить программу печати lp:", "нет такого файла или каталога"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShellRig rig;
    fill(rig.store);
    test::ScopedEnv path("PATH", c.path);
    const ScreenGrid before = rig.grid();
    rig.terminal.record_frames(true);
    rig.terminal.push(keys::kEnter);

    print_rule_set(rig.ctx);

    EXPECT_EQ(rig.terminal.keys_left(), 0u);
    ASSERT_FALSE(rig.terminal.frames().empty());
    const std::string shown = rig.dump(rig.terminal.frames().back());
    for (const auto& line : c.shown) EXPECT_NE(shown.find(line), std::string::npos) << shown;
    // Removal must not depend on how the spooler fared; a leftover listing would block the next
    // view or print.
    EXPECT_FALSE(fs::exists(rig.dir.path() / "$$$$$$$$.$$$"));
    EXPECT_EQ(rig.grid(), before);
  }
}

// Viewing and printing both make the listing file; a file of that name the user had is theirs.
TEST(ListingCommands, AFileOfTheListingNameIsNeitherWrittenNorRemoved) {
  for (int command : {5, 11}) {
    SCOPED_TRACE("command " + std::to_string(command));
    // A new rig for each command, so that the second one starts with a clean screen and its own
    // directory.
    ShellRig rig;
    fill(rig.store);
    test::ScopedEnv path("PATH", test::path_with(kFixtures + "/lp-prints"));
    // Put in place before the command runs, so the listing finds its name taken and has to stop
    // before anything is shown or printed.
    rig.dir.write(kListingFile, "my precious data\n");
    const ScreenGrid before = rig.grid();
    rig.terminal.record_frames(true);
    rig.terminal.push(keys::kEnter);  // closes the message

    run_menu_command(rig.ctx, command);

    EXPECT_EQ(rig.terminal.keys_left(), 0u);
    ASSERT_FALSE(rig.terminal.frames().empty());
    const ScreenGrid& message = rig.terminal.frames().back();
    // The box is as wide as its longest line: 53 characters, a blank on each side and the frame
    // make 57 columns. Centred in 80 columns, that leaves 11 blanks on the left and 12 on the
    // right.
    const char* const box[] = {
        "╔═══════════════════════ ОШИБКА ════════════════════════╗",
        "║ Файл: $$$$$$$$.$$$                                    ║",
        "║ Не удается создать файл: файл с таким именем уже есть ║",
        "║ Он оставлен как был; переименуйте или удалите его     ║",
        "║                                                       ║",
        "║   нажмите ENTER                                       ║",
        "╚═══════════════════════════════════════════════════════╝",
    };
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(test::row_text(message, 9 + i), pad(std::string(11, ' ') + box[i]))
          << rig.dump(message);
    EXPECT_EQ(rig.dir.read(kListingFile), "my precious data\n");
    EXPECT_FALSE(fs::exists(rig.dir.path() / "lp-arguments"));  // nothing was printed
    // Viewing must not leave an empty viewer window behind when there is no listing to show.
    EXPECT_FALSE(rig.console.has_window(win::viewer));
    EXPECT_EQ(rig.grid(), before);
  }
}

TEST(DosShell, RunsTheUsersShellAndRedrawsTheScreen) {
  ShellRig rig;
  test::ScopedEnv shell("SHELL", kFixtures + "/bin/vur-shell-stand-in");
  const ScreenGrid before = rig.grid();

  dos_shell(rig.ctx);

  EXPECT_EQ(rig.dir.read("shell-ran"), "ran with 0 arguments\n");
  // The terminal is handed over once and taken back once; a missing resume would leave it in the
  // state meant for the shell.
  EXPECT_EQ(rig.terminal.suspends(), 1);
  EXPECT_EQ(rig.terminal.resumes(), 1);
  // Compares what the terminal shows, not the console's own grid, which would be equal even if the
  // screen had not been redrawn.
  EXPECT_EQ(rig.terminal.shown(), before);
}

}  // namespace
}  // namespace vur
