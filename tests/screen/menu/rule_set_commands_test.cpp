#include "screen/menu/rule_set_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/kb/rul_file.h"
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
  return test::fixture_bytes("kb/" + name);
}

using test::repeat;

// A row of the screen holding one framed window line: blanks, the line, blanks.
std::string window_row(int col, const std::string& line) {
  return pad(std::string(col, ' ') + line);
}

// A framed line of the given inner width.
std::string framed(const std::string& text, int inner, const std::string& side = "║") {
  return side + pad(text, inner) + side;
}

// Text of the title line of the layout after a report.
std::string reported(const std::string& report, const std::string& name) {
  return pad(std::string(8, ' ') + report + name);
}

// A rig with the screen layout and the title line, as the main menu has it.
struct Shell : test::Rig {
  Shell() {
    create_layout(console);
    write_title_line(console);
    console.select_window(win::main);
  }
};

TEST(RuleSetCommands, AskRuleFileNameShowsItsWindowAndAddsTheExtension) {
  test::Rig rig;
  rig.terminal.record_frames(true);
  rig.terminal.type_line("abc");
  EXPECT_EQ(ask_rule_file_name(rig.ctx), "abc.rul");
  EXPECT_EQ(rig.console.window_count(), 0);

  const ScreenGrid& shown = rig.terminal.frames().back();  // before the ENTER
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
  EXPECT_EQ(test::attr_at(shown, 12, 19), 0x1E);
  EXPECT_EQ(test::attr_at(shown, 7, 16), 0x1E);
}

TEST(RuleSetCommands, SaveWritesTheStoreUnderTheTypedNamePlusExtension) {
  struct Case {
    const char* typed;
    const char* file;  // in the file system
  };
  const Case cases[] = {
      {"abc", "abc.rul"},
      {"правила", "правила.rul"},
      {"", ".rul"},  // nothing typed: a file of that name, and no crash
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    test::Rig rig;
    rig.store.terminal_node.add_last({cp("кашель")});
    rig.store.evidence.add_last({cp("кашель"), 1});
    rig.terminal.type_line(c.typed);
    save_rule_set(rig.ctx);
    EXPECT_EQ(dir.read(c.file), format_facts(rig.store)) << c.typed;
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
  }
}

TEST(RuleSetCommands, FailedSaveIsShownAndTheProgramGoesOn) {
  test::TempDir dir;
  Shell shell;
  shell.store.terminal_node.add_last({"a"});
  shell.terminal.record_frames(true);
  shell.terminal.type_line("nowhere/abc");
  shell.terminal.push(keys::kEnter);  // closes the message
  run_menu_command(shell.ctx, 6);
  const std::string message = test::screen_dump(shell.terminal.frames().back());
  EXPECT_NE(message.find("nowhere/abc.rul"), std::string::npos) << message;
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 0);
  EXPECT_EQ(shell.store.terminal_node.size(), 1u);
  EXPECT_FALSE(shell.console.has_window(win::file_name));
  EXPECT_EQ(shell.terminal.keys_left(), 0u);
}

TEST(RuleSetCommands, ChooseRuleSetFileOffersTheRuleFilesInWindow44) {
  test::TempDir dir;
  dir.write("b.rul", "");
  dir.write("A.RUL", "");
  dir.write("notes.txt", "");
  test::Rig rig;
  rig.terminal.record_frames(true);
  rig.terminal.push(keys::kDown + keys::kEnter);
  EXPECT_EQ(choose_rule_set_file(rig.ctx), "b.rul");
  EXPECT_EQ(rig.console.window_count(), 0);

  const ScreenGrid& shown = rig.terminal.frames().front();
  EXPECT_EQ(test::row_text(shown, 10), window_row(15, "╔═ВЫБЕРИТЕ НАБОР ПРАВИЛ══╗"));
  EXPECT_EQ(test::row_text(shown, 11), window_row(15, framed("A.RUL", 24)));
  EXPECT_EQ(test::row_text(shown, 12), window_row(15, framed("b.rul", 24)));
  EXPECT_EQ(test::row_text(shown, 13), window_row(15, framed("", 24)));
  EXPECT_EQ(test::row_text(shown, 19), window_row(15, "╚" + repeat("═", 24) + "╝"));
  EXPECT_EQ(test::attr_at(shown, 10, 15), 0x70);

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
  shell.terminal.push(keys::kEnter);
  load_rule_set(shell.ctx);
  EXPECT_EQ(format_facts(shell.store), fixture("known_store.rul"));
  EXPECT_EQ(shell.row(0), reported(" Загружены правила из файла: ", "kb.rul"));
  EXPECT_EQ(shell.console.current_window(), win::main);
  EXPECT_FALSE(shell.console.has_window(win::rule_set_picker));
}

TEST(RuleSetCommands, CancelledLoadLeavesAnEmptyStoreAndTheTitleAsItWas) {
  test::TempDir dir;
  dir.write("kb.rul", fixture("known_store.rul"));
  Shell shell;
  const std::string title = shell.row(0);
  shell.store.terminal_node.add_last({"old"});
  shell.terminal.push(keys::kEsc);
  load_rule_set(shell.ctx);
  EXPECT_TRUE(shell.store.empty());
  EXPECT_EQ(shell.row(0), title);
}

TEST(RuleSetCommands, AddAppendsTheFileToWhatIsThereAndReportsIt) {
  test::TempDir dir;
  dir.write("more.rul", "terminal_node(\"b\")\r\nterminal_node(\"a\")\r\n");
  Shell shell;
  shell.store.terminal_node.add_last({"a"});
  shell.terminal.push(keys::kEnter);
  add_rule_set(shell.ctx);
  EXPECT_EQ(shell.store.terminal_node.snapshot(), (std::vector<TerminalNode>{{"a"}, {"b"}, {"a"}}));
  EXPECT_EQ(shell.row(0), reported(" Добавлены правила из файла: ", "more.rul"));

  // A second add replaces the report; a cancelled one keeps the store and the report.
  shell.terminal.push(keys::kEsc);
  add_rule_set(shell.ctx);
  EXPECT_EQ(shell.store.terminal_node.size(), 3u);
  EXPECT_EQ(shell.row(0), reported(" Добавлены правила из файла: ", "more.rul"));
}

TEST(RuleSetCommands, BadLineDuringLoadIsShownAndTheEarlierFactsStay) {
  test::TempDir dir;
  dir.write("bad.rul", fixture("bad_third_line.rul"));
  Shell shell;
  // An earlier load's report must not stay: the store no longer holds that file.
  report_on_title_line(shell.console, cp("\t Загружены правила из файла: kb.rul"));
  shell.terminal.record_frames(true);
  shell.terminal.push(keys::kEnter);  // picks bad.rul
  shell.terminal.push(keys::kEnter);  // closes the message
  run_menu_command(shell.ctx, 3);
  EXPECT_EQ(shell.store.terminal_node.snapshot(), std::vector<TerminalNode>{{cp("кашель")}});
  EXPECT_EQ(shell.store.hypotesis_node.size(), 1u);
  EXPECT_TRUE(shell.store.vur.empty());
  // No report of a load that failed.
  EXPECT_EQ(shell.row(0), pad("                             ЭКСПЕРТНАЯ ОБОЛОЧКА VUR"));
  EXPECT_FALSE(shell.console.has_window(win::rule_set_picker));

  const std::string message = test::screen_dump(shell.terminal.frames().back());
  EXPECT_NE(message.find("1409"), std::string::npos) << message;
  EXPECT_NE(message.find("bad.rul"), std::string::npos) << message;
  EXPECT_NE(message.find("После поля 7 ожидается \",\""), std::string::npos) << message;
}

TEST(RuleSetCommands, ViewShowsTheListingInWindow33AndDeletesTheFile) {
  test::TempDir dir;
  Shell shell;
  shell.store.vur.add_last(
      Rule{"s", cp("д"), cp("грипп"), "pos", cp("кашель"), "empty", "empty", 0.7});
  shell.store.terminal_node.add_last({cp("кашель")});
  shell.terminal.record_frames(true);
  shell.terminal.push(keys::kEsc);
  const int windows = shell.console.window_count();
  view_rule_set(shell.ctx);

  const ScreenGrid& shown = shell.terminal.frames().back();
  const int inner = 74;
  EXPECT_EQ(test::row_text(shown, 1),
            window_row(2, "┌" + repeat("─", 18) + "ПРОСМОТР ЗАГРУЖЕННОГО МНОЖЕСТВА ПРАВИЛ" +
                              repeat("─", 18) + "┐"));
  EXPECT_EQ(
      test::row_text(shown, 2),
      window_row(2, framed("ПРАВИЛО (обратимое) коэффициент определенности: 0.7", inner, "│")));
  EXPECT_EQ(test::row_text(shown, 3), window_row(2, framed("       ЕСЛИ кашель", inner, "│")));
  EXPECT_EQ(test::row_text(shown, 4), window_row(2, framed("       ТО   грипп", inner, "│")));
  EXPECT_EQ(test::row_text(shown, 5), window_row(2, framed("ФАКТ (кашель).", inner, "│")));
  EXPECT_EQ(test::attr_at(shown, 1, 2), 0x74);
  EXPECT_EQ(test::attr_at(shown, 5, 5), 0x70);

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
  EXPECT_FALSE(fs::exists(kListingFile));
}

}  // namespace
}  // namespace vur
