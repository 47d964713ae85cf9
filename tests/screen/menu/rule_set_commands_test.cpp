/*
 * Runs the menu commands that load, add, save and view rule sets, on real files in a temporary
 * directory and with scripted keys. Some cases call a command function directly; others go through
 * run_menu_command, where 3 loads, 6 saves and 8 adds, so that errors become message boxes.
 * Expected screens are built from small helpers that frame and pad text, and expected stores are
 * compared as the bytes format_facts gives. Files, windows and unread keys are checked after a
 * command, because a command has to leave none of its own behind, also when it is cancelled or
 * fails.
 */
#include "screen/menu/rule_set_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/kb/listing.h"
#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "screen/layout.h"
#include "screen/listing_file.h"
#include "screen/menu/main_menu.h"
#include "support/screen.h"

namespace vur {
namespace {

using test::cp;
using test::pad;
namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
  // Returns the stored bytes unconverted, so a comparison with format_facts also covers the
  // encoding and the line ends.
  return test::fixture_bytes("kb/" + name);
}

using test::repeat;

// A row of the screen holding one framed window line: blanks, the line, blanks.
std::string window_row(int col, const std::string& line) {
  // Columns count from 0. Padding to the full row means that anything left on the screen beside
  // the window makes the comparison fail.
  return pad(std::string(col, ' ') + line);
}

// A framed line of the given inner width.
std::string framed(const std::string& text, int inner, const std::string& side = "║") {
  // The inner width leaves out the two side characters: an inner width of 46 gives a line of 48
  // cells.
  return side + pad(text, inner) + side;
}

// Text of the title line of the layout after a report.
std::string reported(const std::string& report, const std::string& name) {
  // The report text brings its own leading blank, so its first visible character stands in column
  // 9.
  return pad(std::string(8, ' ') + report + name);
}

// A rig with the screen layout and the title line, as the main menu has it.
struct Shell : test::Rig {
  Shell() {
    // The order matters: the title is written into a layout that must already exist, and the main
    // window is selected last so that a command starts from it and can be checked to return to it.
    create_layout(console);
    write_title_line(console);
    console.select_window(win::main);
  }
};

TEST(RuleSetCommands, AskRuleFileNameShowsItsWindowAndAddsTheExtension) {
  test::Rig rig;
  rig.terminal.record_frames(true);
  rig.terminal.type_line("abc");
  EXPECT_EQ(ask_rule_file_name(rig.ctx), std::optional<std::string>("abc.rul"));
  // This rig has no layout, so zero windows means that the command removed the one it opened.
  EXPECT_EQ(rig.console.window_count(), 0);

  const ScreenGrid& shown = rig.terminal.frames().back();  // before the ENTER
  // The title line confirms the width: 14 + 17 + 15 = 46.
  const int inner = 46;
  EXPECT_EQ(test::row_text(shown, 7),
            window_row(16, "╔" + repeat("═", 14) + "ЗАДАЙТЕ ИМЯ ФАЙЛА" + repeat("═", 15) + "╗"));
  EXPECT_EQ(test::row_text(shown, 8), window_row(16, framed("", inner)));
  EXPECT_EQ(test::row_text(shown, 9),
            window_row(16, framed("  Введите имя файла для этого набора правил", inner)));
  EXPECT_EQ(test::row_text(shown, 10), window_row(16, framed("", inner)));
  EXPECT_EQ(test::row_text(shown, 11),
            window_row(16, framed("          Не используйте расширение", inner)));
  EXPECT_EQ(test::row_text(shown, 12), window_row(16, framed("  abc", inner)));
  EXPECT_EQ(test::row_text(shown, 14), window_row(16, "╚" + repeat("═", inner) + "╝"));
  // The window's side is in column 16 and two blanks follow, so column 19 holds the first typed
  // letter.
  EXPECT_EQ(test::attr_at(shown, 12, 19), 0x1E);
  EXPECT_EQ(test::attr_at(shown, 7, 16), 0x1E);
}

TEST(RuleSetCommands, SaveWritesTheStoreUnderTheTypedNamePlusExtension) {
  struct Case {
    const char* typed;
    const char* file;  // in the file system
  };
  // The second name is outside ASCII: it passes through the CP866 screen and must still be a
  // readable UTF-8 name on disk.
  const Case cases[] = {
      {"abc", "abc.rul"},
      {"правила", "правила.rul"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    test::Rig rig;
    rig.store.terminal_node.add_last({cp("кашель")});
    rig.store.evidence.add_last({cp("кашель"), 1});
    rig.terminal.type_line(c.typed);
    save_rule_set(rig.ctx);
    EXPECT_EQ(dir.read(c.file), format_facts(rig.store)) << c.typed;
    // Just one entry in the directory, so saving left no temporary beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
  }
}

TEST(RuleSetCommands, LeavingTheNameWindowWritesNothing) {
  struct Case {
    const char* name;
    std::string keys;
  };
  // An empty name has to count as leaving the window, whether nothing was typed or everything was
  // erased again.
  const Case cases[] = {
      {"ESC at once", keys::kEsc},
      {"ESC after typing", "abc" + keys::kEsc},
      {"ENTER on an empty line", keys::kEnter},
      {"ENTER after typing and erasing", "ab" + keys::kBackspace + keys::kBackspace + keys::kEnter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // An empty name with the extension added would be ".rul", so this file would be overwritten if
    // the empty line were accepted. The one below plays the same part for "abc" followed by ESC.
    dir.write(".rul", "earlier");
    dir.write("abc.rul", "earlier");
    Shell shell;
    shell.store.terminal_node.add_last({"a"});
    shell.terminal.push(c.keys);
    run_menu_command(shell.ctx, 6);
    EXPECT_EQ(dir.read(".rul"), "earlier");
    EXPECT_EQ(dir.read("abc.rul"), "earlier");
    // The two files from above and nothing else.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);
    EXPECT_FALSE(shell.console.has_window(win::file_name));
    EXPECT_EQ(shell.console.current_window(), win::main);
    EXPECT_EQ(shell.terminal.keys_left(), 0u);
  }
}

TEST(RuleSetCommands, FailedSaveIsShownAndTheProgramGoesOn) {
  test::TempDir dir;
  Shell shell;
  shell.store.terminal_node.add_last({"a"});
  shell.terminal.record_frames(true);
  // There is no such directory and the command does not create it, so the save has to fail.
  shell.terminal.type_line("nowhere/abc");
  shell.terminal.push(keys::kEnter);  // closes the message
  run_menu_command(shell.ctx, 6);
  // The last frame was drawn while the ENTER that closes the message was awaited, so it still
  // shows the box.
  const std::string message = test::screen_dump(shell.terminal.frames().back());
  EXPECT_NE(message.find("nowhere/abc.rul"), std::string::npos) << message;
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 0);
  // A failed save must not cost the user the rules in memory.
  EXPECT_EQ(shell.store.terminal_node.size(), 1u);
  EXPECT_FALSE(shell.console.has_window(win::file_name));
  EXPECT_EQ(shell.terminal.keys_left(), 0u);
}

TEST(RuleSetCommands, ChooseRuleSetFileOffersTheRuleFilesInWindow44) {
  test::TempDir dir;
  dir.write("b.rul", "");
  // The extension is matched without regard to case, while the text file is left out of the list.
  dir.write("A.RUL", "");
  dir.write("notes.txt", "");
  test::Rig rig;
  rig.terminal.record_frames(true);
  // The names are listed with A.RUL first, so one step down picks b.rul.
  rig.terminal.push(keys::kDown + keys::kEnter);
  EXPECT_EQ(choose_rule_set_file(rig.ctx), "b.rul");
  EXPECT_EQ(rig.console.window_count(), 0);

  // The frame before the down key, with the complete list in its starting state.
  const ScreenGrid& shown = rig.terminal.frames().front();
  EXPECT_EQ(test::row_text(shown, 10), window_row(15, "╔═ВЫБЕРИТЕ НАБОР ПРАВИЛ══╗"));
  EXPECT_EQ(test::row_text(shown, 11), window_row(15, framed("A.RUL", 24)));
  EXPECT_EQ(test::row_text(shown, 12), window_row(15, framed("b.rul", 24)));
  EXPECT_EQ(test::row_text(shown, 13), window_row(15, framed("", 24)));
  EXPECT_EQ(test::row_text(shown, 19), window_row(15, "╚" + repeat("═", 24) + "╝"));
  EXPECT_EQ(test::attr_at(shown, 10, 15), 0x70);

  // Leaving with ESC gives no name at all, which a caller can tell from any file name, and closes
  // the window too.
  test::Rig cancelled;
  cancelled.terminal.push(keys::kEsc);
  EXPECT_EQ(choose_rule_set_file(cancelled.ctx), std::nullopt);
  EXPECT_EQ(cancelled.console.window_count(), 0);
}

TEST(RuleSetCommands, LoadReplacesTheStoreAndReportsOnTheTitleLine) {
  test::TempDir dir;
  dir.write("kb.rul", fixture("known_store.rul"));
  Shell shell;
  shell.store.terminal_node.add_last({"old"});
  shell.store.evidence.add_last({"old", 1});
  // There is a single rule file, so ENTER on the first entry picks it.
  shell.terminal.push(keys::kEnter);
  load_rule_set(shell.ctx);
  // Equality with the file's bytes proves two things: the facts that were there before are gone,
  // and loading then formatting gives back the same file.
  EXPECT_EQ(format_facts(shell.store), fixture("known_store.rul"));
  EXPECT_EQ(shell.row(0), reported(" Загружены правила из файла: ", "kb.rul"));
  EXPECT_EQ(shell.console.current_window(), win::main);
  EXPECT_FALSE(shell.console.has_window(win::rule_set_picker));
}

TEST(RuleSetCommands, AFileWhoseNameHasNoCp866FormIsListedAndLoaded) {
  test::TempDir dir;
  // The check mark does not exist in CP866, so the picker and the report show "?" in its place.
  // The file is opened all the same, so the real name has to be kept apart from the one displayed.
  dir.write("грипп✓.rul", fixture("known_store.rul"));
  Shell shell;
  shell.terminal.push(keys::kEnter);
  load_rule_set(shell.ctx);
  EXPECT_EQ(format_facts(shell.store), fixture("known_store.rul"));
  EXPECT_EQ(shell.row(0), reported(" Загружены правила из файла: ", "грипп?.rul"));
}

TEST(RuleSetCommands, CancelledLoadLeavesAnEmptyStoreAndTheTitleAsItWas) {
  test::TempDir dir;
  dir.write("kb.rul", fixture("known_store.rul"));
  Shell shell;
  const std::string title = shell.row(0);
  shell.store.terminal_node.add_last({"old"});
  shell.terminal.push(keys::kEsc);
  load_rule_set(shell.ctx);
  // Cancelling does not bring the earlier rules back: the store ends up empty although no file was
  // read. A file that is chosen but fails to load behaves differently and keeps them, as a later
  // test checks.
  EXPECT_TRUE(shell.store.empty());
  EXPECT_EQ(shell.row(0), title);
}

TEST(RuleSetCommands, AddAppendsTheFileToWhatIsThereAndReportsIt) {
  test::TempDir dir;
  // Holds "b" and then "a", where "a" is already in the store.
  dir.write("more.rul", "terminal_node(\"b\")\r\nterminal_node(\"a\")\r\n");
  Shell shell;
  shell.store.terminal_node.add_last({"a"});
  shell.terminal.push(keys::kEnter);
  add_rule_set(shell.ctx);
  // New facts go after the old ones in the order of the file, and duplicates are kept: a, then b
  // and a.
  EXPECT_EQ(shell.store.terminal_node.snapshot(), (std::vector<TerminalNode>{{"a"}, {"b"}, {"a"}}));
  EXPECT_EQ(shell.row(0), reported(" Добавлены правила из файла: ", "more.rul"));

  // A second add replaces the report; a cancelled one keeps the store and the report.
  shell.terminal.push(keys::kEsc);
  add_rule_set(shell.ctx);
  // Still the three facts from the first add.
  EXPECT_EQ(shell.store.terminal_node.size(), 3u);
  EXPECT_EQ(shell.row(0), reported(" Добавлены правила из файла: ", "more.rul"));
}

// The menu with the store loaded from kb.rul, and bad.rul beside it.
struct LoadedShell : Shell {
  // Built after the layout of the base and before the constructor body, which writes the two files
  // into it.
  test::TempDir dir;
  LoadedShell(const std::string& bad_bytes) {
    dir.write("kb.rul", fixture("known_store.rul"));
    dir.write("bad.rul", bad_bytes);
    terminal.push(keys::kDown + keys::kEnter);  // picks kb.rul, after bad.rul
    // Loads through the menu, as a user would, so the tests start with kb.rul in memory and its
    // report on the title line.
    run_menu_command(ctx, 3);
  }
};

TEST(RuleSetCommands, AFileThatFailsToLoadOrAddLeavesTheRulesAsTheyWere) {
  struct Case {
    const char* what;
    std::string bytes;
    // Top left corner of the box, which is centred. The first box has 8 rows of 38 columns: (25 -
    // 8) / 2 = 8 and (80 - 38) / 2 = 21, both rounded down.
    int box_row, box_col;
    std::vector<std::string> box;  // the message window
  };
  const Case cases[] = {
      {"a comma as decimal separator on line 2",
       fixture("comma_decimal_second_line.rul"),
       8,
       21,
       {"╔══════════════ ОШИБКА ══════════════╗", "║ Ошибка 1409                        ║",
        "║ Файл: bad.rul, строка 2            ║", "║ После поля 8 ожидается \")\"         ║",
        "║ Правила в памяти остались прежними ║", "║                                    ║",
        "║   нажмите ENTER                    ║", "╚════════════════════════════════════╝"}},
      {"a UTF-8 character CP866 lacks",
       "terminal_node(\"кашель\")\r\nhypotesis_node(\"грипп — вирус\")\r\n",
       9,
       9,
       {"╔═════════════════════════ ОШИБКА ══════════════════════════╗",
        "║ Файл: bad.rul, строка 2                                   ║",
        "║ Знак U+2014 в столбце 23 не имеет формы в кодировке CP866 ║",
        "║ Правила в памяти остались прежними                        ║",
        "║                                                           ║",
        "║   нажмите ENTER                                           ║",
        "╚═══════════════════════════════════════════════════════════╝"}},
  };
  for (const Case& c : cases) {
    // Loading replaces and adding appends, yet a failure must leave the store alike in both.
    for (int command : {3, 8}) {
      SCOPED_TRACE(std::string(c.what) + ", command " + std::to_string(command));
      LoadedShell shell(c.bytes);
      ASSERT_EQ(format_facts(shell.store), fixture("known_store.rul"));
      // Taken after kb.rul was loaded, so it holds that report and not the plain title.
      const std::string title = shell.row(0);
      // Recording starts after the first load, so the frames belong to the commands below.
      shell.terminal.record_frames(true);
      shell.terminal.push(keys::kEnter);  // picks bad.rul
      shell.terminal.push(keys::kEnter);  // closes the message
      run_menu_command(shell.ctx, command);

      EXPECT_EQ(format_facts(shell.store), fixture("known_store.rul"));
      // The report of the load before is still true.
      EXPECT_EQ(shell.row(0), title);
      EXPECT_FALSE(shell.console.has_window(win::rule_set_picker));
      const ScreenGrid& message = shell.terminal.frames().back();
      for (std::size_t i = 0; i < c.box.size(); ++i)
        EXPECT_EQ(test::row_text(message, c.box_row + static_cast<int>(i)),
                  window_row(c.box_col, c.box[i]))
            << test::screen_dump(message);

      // The file that failed is not replaced by what is in memory.
      shell.terminal.type_line("bad");
      shell.terminal.push(keys::kEnter);  // closes the message
      run_menu_command(shell.ctx, 6);
      const ScreenGrid& refusal = shell.terminal.frames().back();
      // The refusal names the file, gives the reason and advises another name.
      EXPECT_EQ(test::row_text(refusal, 10),
                window_row(12, "║ Файл: bad.rul                                       ║"));
      EXPECT_EQ(test::row_text(refusal, 11),
                window_row(12, "║ Этот файл не удалось загрузить, он не будет заменен ║"));
      EXPECT_EQ(test::row_text(refusal, 12),
                window_row(12, "║ Запишите правила под другим именем                  ║"));
      EXPECT_EQ(shell.dir.read("bad.rul"), c.bytes);

      // Saved under the name it came from, the rule set is the file it was.
      shell.terminal.type_line("kb");
      // The refusal applies to the one file that failed, not to saving as such.
      run_menu_command(shell.ctx, 6);
      EXPECT_EQ(shell.dir.read("kb.rul"), fixture("known_store.rul"));
      EXPECT_EQ(shell.dir.read("bad.rul"), c.bytes);

      // Once the file has been changed (mended in an editor), it is a file like any other.
      shell.dir.write("bad.rul", "terminal_node(\"a\")\r\n");
      shell.terminal.type_line("bad");
      run_menu_command(shell.ctx, 6);
      EXPECT_EQ(shell.dir.read("bad.rul"), fixture("known_store.rul"));
      EXPECT_EQ(shell.terminal.keys_left(), 0u);
    }
  }
}

TEST(RuleSetCommands, AFileReadAsUtf8IsSavedBackAsUtf8AndSaysSo) {
  test::TempDir dir;
  // The same rules as the CP866 fixture, with only the encoding of the file changed.
  const std::string utf8 = cp866::to_utf8(fixture("known_store.rul"));
  dir.write("kb.rul", utf8);
  Shell shell;
  shell.terminal.push(keys::kEnter);
  run_menu_command(shell.ctx, 3);
  // In memory the text is CP866 whichever encoding the file had, so formatting gives the CP866
  // bytes.
  EXPECT_EQ(format_facts(shell.store), fixture("known_store.rul"));
  EXPECT_EQ(shell.row(0), reported(" Загружены правила из файла: ", "kb.rul (UTF-8)"));

  shell.terminal.push(keys::kEnter);
  run_menu_command(shell.ctx, 8);
  EXPECT_EQ(shell.row(0), reported(" Добавлены правила из файла: ", "kb.rul (UTF-8)"));

  // The add has just doubled the rules. Clearing and loading once more brings back the content of
  // the file alone, which the comparison after the save needs.
  shell.store.clear_knowledge_base();
  shell.terminal.push(keys::kEnter);
  run_menu_command(shell.ctx, 3);
  shell.terminal.type_line("kb");
  run_menu_command(shell.ctx, 6);
  // The store is CP866, so equal bytes here mean that the save converted back to the encoding the
  // file was read in.
  EXPECT_EQ(dir.read("kb.rul"), utf8);
  EXPECT_EQ(shell.terminal.keys_left(), 0u);
}

TEST(RuleSetCommands, ViewShowsTheListingInWindow33AndDeletesTheFile) {
  test::TempDir dir;
  Shell shell;
  // The rule has a single condition; its "empty" fields must not produce a second condition line
  // in the listing.
  shell.store.vur.add_last(
      Rule{"s", cp("д"), cp("грипп"), "pos", cp("кашель"), "empty", "empty", 0.7});
  shell.store.terminal_node.add_last({cp("кашель")});
  shell.terminal.record_frames(true);
  // The one key the viewer needs: it shows the listing and then ends on ESC.
  shell.terminal.push(keys::kEsc);
  // Taken before the command, so the check at the end does not depend on how many windows the
  // layout has.
  const int windows = shell.console.window_count();
  view_rule_set(shell.ctx);

  const ScreenGrid& shown = shell.terminal.frames().back();
  // The title line adds up to the same width: 18 + 38 + 18 = 74.
  const int inner = 74;
  EXPECT_EQ(test::row_text(shown, 1),
            window_row(2, "┌" + repeat("─", 18) + "ПРОСМОТР ЗАГРУЖЕННОГО МНОЖЕСТВА ПРАВИЛ" +
                              repeat("─", 18) + "┐"));
  EXPECT_EQ(
      test::row_text(shown, 2),
      window_row(2, framed("ПРАВИЛО (обратимое) коэффициент определенности: 0.7", inner, "│")));
  EXPECT_EQ(test::row_text(shown, 3), window_row(2, framed("       ЕСЛИ кашель", inner, "│")));
  EXPECT_EQ(test::row_text(shown, 4), window_row(2, framed("       ТО   грипп", inner, "│")));
  // Facts are listed after the rules, directly below the last line of the rule.
  EXPECT_EQ(test::row_text(shown, 5), window_row(2, framed("ФАКТ (кашель).", inner, "│")));
  EXPECT_EQ(test::attr_at(shown, 1, 2), 0x74);
  EXPECT_EQ(test::attr_at(shown, 5, 5), 0x70);

  // The viewer reads the listing from a file in the current directory, which has to be gone once
  // the window is closed.
  EXPECT_FALSE(fs::exists(kListingFile));
  EXPECT_EQ(shell.console.window_count(), windows);
  EXPECT_EQ(shell.console.current_window(), win::main);
}

TEST(RuleSetCommands, ListingFileIsDeletedAlsoWhenTheViewingFails) {
  test::TempDir dir;
  Shell shell;
  shell.store.terminal_node.add_last({"a"});
  // No key for the viewer: reading one throws out of the command.
  EXPECT_THROW(view_rule_set(shell.ctx), ScriptExhausted);
  // The file has to be removed while the exception is on its way out, since the command does not
  // return normally here.
  EXPECT_FALSE(fs::exists(kListingFile));
}

}  // namespace
}  // namespace vur
