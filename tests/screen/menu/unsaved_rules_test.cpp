// Rules changed since the last load or save are not dropped without a question: leaving the
// program, clearing the memory and loading another file ask first.
#include "screen/menu/unsaved_rules.h"

#include <gtest/gtest.h>

#include "engine/kb/rul_file.h"
#include "screen/menu/main_menu.h"
#include "support/screen.h"

namespace vur {
namespace {

using test::pad;
using test::repeat;
using test::Rig;

const std::string kQuestion = "  Правила не сохранены. Продолжить без сохранения?";
const std::string kFile = "terminal_node(\"t\")\r\n";

std::string menu_item(int n) {
  return repeat(keys::kDown, n - 1) + keys::kEnter;
}
const std::string kYes = keys::kEnter;
const std::string kNo = keys::kDown + keys::kEnter;

bool question_shown(const std::vector<ScreenGrid>& frames) {
  for (const ScreenGrid& frame : frames)
    if (test::cells_text(frame, 11, 8, 50) == kQuestion) return true;
  return false;
}

struct Shell : Rig {
  test::TempDir dir;
  Shell() {
    dir.write("other.rul", kFile);
    terminal.record_frames(true);
  }
  // Rules as the rule entry leaves them: in memory only.
  void enter_rules() {
    store.vur.add_last({"s", "n", "h", "pos", "t", kEmpty, kEmpty, 0.5});
    store.terminal_node.add_last({"t"});
  }
  // Runs the shell to its end; the whole script is used.
  void run(const std::string& script) {
    terminal.push(script);
    run_main_menu(ctx);
    EXPECT_EQ(terminal.keys_left(), 0u);
  }
};

TEST(UnsavedRules, TheQuestionWindowAndItsPopUp) {
  Shell shell;
  shell.enter_rules();
  shell.run(keys::kEsc + kNo + keys::kEsc + kYes);
  const auto& frames = shell.terminal.frames();
  // The frame read for the first answer: the pop-up beside the question, Да lit.
  const ScreenGrid& asked = frames.at(1);
  auto inside = [](const std::string& text) { return "║" + pad(text, 64) + "║"; };
  const std::string popup_col(53, ' ');
  const std::string window[] = {
      "╔" + repeat("═", 64) + "╗",        inside(""),
      inside(kQuestion + "   ┌───────┐"), inside(popup_col + "│  Да   │"),
      inside(popup_col + "│  Нет  │"),    inside(popup_col + "└───────┘"),
      "╚" + repeat("═", 64) + "╝",
  };
  // Whole rows, over the cleared main window.
  for (int r = 0; r < 7; ++r)
    EXPECT_EQ(test::row_text(asked, 9 + r), pad(std::string(7, ' ') + window[r]))
        << r << "\n"
        << test::screen_dump(asked);
  EXPECT_EQ(test::attr_at(asked, 11, 10), 0x1E);
  EXPECT_EQ(test::attr_at(asked, 12, 62), 0x6B);  // Да highlighted, as in every yes/no pop-up
  // Нет (the two bytes of Down, then ENTER) took the menu back, with the main menu's hint on the
  // bottom line.
  const ScreenGrid& menu_again = frames.at(4);
  EXPECT_EQ(test::row_text(menu_again, 9), test::row_text(frames.at(0), 9));
  EXPECT_EQ(test::row_text(menu_again, 24), test::row_text(frames.at(0), 24));
  EXPECT_EQ(shell.store.terminal_node.size(), 1u);
}

TEST(UnsavedRules, NoOrEscKeepsTheRulesAndTheMenuYesGoesOn) {
  struct Case {
    const char* name;
    std::string command;    // up to the question
    std::string after_yes;  // what the command needs once it goes on
    bool store_emptied_on_yes;
  };
  const Case commands[] = {
      {"ESC in the main menu", keys::kEsc, "", false},
      {"the last item", menu_item(13), "", false},
      {"clearing the memory", menu_item(10), keys::kEsc, true},
      {"loading a file", menu_item(3), keys::kEnter + keys::kEsc, false},
  };
  for (const Case& c : commands) {
    for (const std::string& refusal : {kNo, keys::kEsc}) {
      SCOPED_TRACE(std::string(c.name) + (refusal == kNo ? ", Нет" : ", ESC"));
      Shell shell;
      shell.enter_rules();
      const std::string before = format_facts(shell.store);
      // Refused: the menu is back (ESC then ends the program after Да).
      shell.run(c.command + refusal + keys::kEsc + kYes);
      EXPECT_TRUE(question_shown(shell.terminal.frames()));
      EXPECT_EQ(format_facts(shell.store), before);
    }
    SCOPED_TRACE(std::string(c.name) + ", Да");
    Shell shell;
    shell.enter_rules();
    shell.run(c.command + kYes + c.after_yes);
    EXPECT_EQ(shell.store.empty(), c.store_emptied_on_yes);
  }
  // Да to the load: the other file replaces the rules.
  Shell shell;
  shell.enter_rules();
  shell.run(menu_item(3) + kYes + keys::kEnter + keys::kEsc);
  EXPECT_EQ(format_facts(shell.store), kFile);
}

TEST(UnsavedRules, NothingIsAskedWhenNothingWouldBeLost) {
  struct Case {
    const char* name;
    bool rules_entered;  // before the keys
    std::string keys;    // each ends the program with ESC
    bool asked;          // once, by the command before the exit
  };
  const Case cases[] = {
      {"nothing entered", false, keys::kEsc, false},
      {"a loaded file", false, menu_item(3) + keys::kEnter + keys::kEsc, false},
      {"rules saved", true, menu_item(6) + "kept" + keys::kEnter + keys::kEsc, false},
      {"rules saved, then loaded over", true,
       menu_item(6) + "kept" + keys::kEnter + menu_item(3) + keys::kEnter + keys::kEsc, false},
      {"rules cleared after Да", true, menu_item(10) + kYes + keys::kEsc, true},
      {"a consultation after a load", false,
       menu_item(3) + keys::kEnter + menu_item(9) + keys::kEsc, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shell shell;
    if (c.rules_entered) shell.enter_rules();
    shell.run(c.keys);
    EXPECT_EQ(question_shown(shell.terminal.frames()), c.asked);
  }
}

TEST(UnsavedRules, ChangesAfterALoadOrSaveAreUnsavedAgain) {
  struct Case {
    const char* name;
    bool rules_entered;
    std::string keys;  // up to the exit's question
  };
  const Case cases[] = {
      {"a file added to a loaded one", false,
       menu_item(3) + keys::kEnter + menu_item(8) + keys::kEnter},
      {"a save left with ESC", true, menu_item(6) + keys::kEsc},
      {"a save left with an empty name", true, menu_item(6) + keys::kEnter},
      {"a load refused with Нет", true, menu_item(3) + kNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shell shell;
    if (c.rules_entered) shell.enter_rules();
    shell.run(c.keys + keys::kEsc + kYes);
    EXPECT_TRUE(question_shown(shell.terminal.frames()));
    EXPECT_FALSE(shell.store.rule_set_empty());
  }
}

TEST(UnsavedRules, TheMarkFollowsTheRuleTablesOnly) {
  Rig rig;
  EXPECT_FALSE(has_unsaved_rules(rig.ctx));
  rig.store.evidence.add_last({"t", 1});
  rig.store.danswer.add_last({"h", 1});
  EXPECT_FALSE(has_unsaved_rules(rig.ctx));  // a consultation's records
  for (int table = 0; table < 4; ++table) {
    SCOPED_TRACE(table);
    Rig one;
    if (table == 0) one.store.vur.add_last({});
    if (table == 1) one.store.terminal_node.add_last({"t"});
    if (table == 2) one.store.hypotesis_node.add_last({"h"});
    if (table == 3) one.store.define.add_last({"x", "1"});
    EXPECT_TRUE(has_unsaved_rules(one.ctx));
    note_rules_kept(one.ctx);
    EXPECT_FALSE(has_unsaved_rules(one.ctx));
    one.store.terminal_node.add_last({"later"});  // a change after the save
    EXPECT_TRUE(has_unsaved_rules(one.ctx));
  }
}

}  // namespace
}  // namespace vur
