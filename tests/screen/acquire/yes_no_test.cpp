#include "screen/acquire/yes_no.h"

#include <gtest/gtest.h>

#include "screen/acquire/dialog_script.h"
#include "screen/layout.h"
#include "screen/widgets.h"

namespace vur {
namespace {

using test::cells_text;
using test::pad;
using test::Rig;

TEST(PolarityFromAnswer, YesLettersNegateNoLettersKeepOthersHaveNone) {
  struct Case {
    std::string letter;
    std::optional<std::string> polarity;
  };
  const Case cases[] = {
      {test::cp("д"), "neg"},
      {"y", "neg"},
      {test::cp("Д"), "neg"},
      {"Y", "neg"},
      {"n", "pos"},
      {test::cp("н"), "pos"},
      {"N", "pos"},
      {test::cp("Н"), "pos"},
      {"", std::nullopt},
      {"x", std::nullopt},
      {"yes", std::nullopt},
      {test::cp("да"), std::nullopt},
      {test::cp("д "), std::nullopt},
      {"pos", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(polarity_from_answer(c.letter), c.polarity) << cp866::to_utf8(c.letter);
}

// The layout with the dialog window current and a question written in it.
void ask_in(Rig& rig, int window, int lines_before, const std::string& question_utf8) {
  create_layout(rig.console);
  rig.console.select_window(window);
  for (int i = 0; i < lines_before; ++i) rig.console.new_line();
  rig.console.write(test::cp(question_utf8));
}

TEST(YesNoPopup, OpensOnTheQuestionRowThreeColumnsRightOfTheCursor) {
  struct Case {
    int window;
    int lines_before;
    std::string question;
    int menu_row, menu_col;  // top left of the pop-up's frame
  };
  const Case cases[] = {
      {win::rule_entry, 0, "Вопрос?", 2, 46},
      {win::collection, 3, "импликации AND?", 5, 19},
      {win::node_entry, 9, "узел", 21, 8},  // pushed up so that its four rows fit the screen
      // A question running past the right edge: the pop-up keeps to the screen.
      {win::rule_entry, 4, "Должно ли условие отрицаться NOT ? и еще что-то", 6, 71},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    Rig rig;
    rig.terminal.record_frames(true);
    ask_in(rig, c.window, c.lines_before, c.question);
    rig.terminal.push(keys::kEnter);
    ask_yes_no(rig.console);
    ASSERT_EQ(rig.terminal.frames().size(), 1u);
    const ScreenGrid& open = rig.terminal.frames()[0];
    EXPECT_EQ(cells_text(open, c.menu_row, c.menu_col, 9), "┌───────┐") << test::screen_dump(open);
    EXPECT_EQ(cells_text(open, c.menu_row + 1, c.menu_col, 9), "│  Да   │");
    EXPECT_EQ(cells_text(open, c.menu_row + 2, c.menu_col, 9), "│  Нет  │");
    EXPECT_EQ(cells_text(open, c.menu_row + 3, c.menu_col, 9), "└───────┘");
    EXPECT_EQ(test::attr_at(open, c.menu_row, c.menu_col), 0x3E);
    EXPECT_EQ(test::attr_at(open, c.menu_row + 1, c.menu_col + 1), reverse_attribute(0x3E));
    EXPECT_EQ(test::attr_at(open, c.menu_row + 2, c.menu_col + 1), 0x3E);
  }
}

TEST(YesNoPopup, StatusLineWhileOpenThenPromptLineAndTheDialogWindowAgain) {
  Rig rig;
  rig.terminal.record_frames(true);
  create_layout(rig.console);
  rig.console.select_window(win::status);
  rig.console.write("status");
  rig.console.select_window(win::prompt_status);
  rig.console.write("prompt");
  rig.console.select_window(win::rule_entry);
  rig.console.write(test::cp("Вопрос?"));
  rig.terminal.push(keys::kEnter);
  ask_yes_no(rig.console);
  EXPECT_EQ(test::row_text(rig.terminal.frames()[0], 24), pad("status"));
  EXPECT_EQ(rig.row(24), pad("prompt"));
  EXPECT_EQ(rig.console.current_window(), win::rule_entry);
  EXPECT_FALSE(rig.console.has_window(win::menu));
  // The cursor stands after the echo, on the question's line.
  EXPECT_EQ(rig.console.get_cursor(), (std::pair<int, int>{0, 11}));
}

TEST(YesNoPopup, KeysGiveTheAnswerAndItsEchoAndLetter) {
  struct Case {
    std::string name;
    std::string keys;
    bool yes;
  };
  const Case cases[] = {
      {"enter", keys::kEnter, true},
      {"f10", keys::f(10), true},
      {"down enter", keys::kDown + keys::kEnter, false},
      {"down f10", keys::kDown + keys::f(10), false},
      {"no wrap past the last item", keys::kDown + keys::kDown + keys::kEnter, false},
      {"down up enter", keys::kDown + keys::kUp + keys::kEnter, true},
      {"end enter", keys::kEnd + keys::kEnter, false},
      {"letters choose nothing", test::cp("нН") + "nN" + keys::kEnter, true},
      // The items begin with blanks; a blank still chooses nothing, whichever item is lit.
      {"a blank on Нет chooses nothing", keys::kDown + " " + keys::kEnter, false},
      {"a blank on Да chooses nothing", " " + keys::kDown + keys::kEnter, false},
      {"esc", keys::kEsc, false},
      {"down esc", keys::kDown + keys::kEsc, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    ask_in(rig, win::rule_entry, 0, "Вопрос?");
    rig.terminal.push(c.keys);
    EXPECT_EQ(ask_yes_no(rig.console), c.yes);
    rig.console.new_line();
    rig.console.write(test::cp("Еще?"));
    rig.terminal.push(c.keys);
    EXPECT_EQ(read_yes_no_letter(rig.console), test::cp(c.yes ? "д" : "н"));
    const std::string echo = c.yes ? " Да " : " Нет ";
    EXPECT_EQ(cells_text(rig.grid(), 2, 36, 43), pad("Вопрос?" + echo, 43));
    EXPECT_EQ(cells_text(rig.grid(), 3, 36, 43), pad("Еще?" + echo, 43));
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
  }
}

TEST(MoreElements, AsksAndSucceedsOnlyWhenNoMoreFollow) {
  Rig rig;
  ask_in(rig, win::node_entry, 0, "узел");
  test::DialogScript(rig.terminal).yes().no();
  EXPECT_FALSE(more_elements(rig.console));
  rig.console.new_line();
  EXPECT_TRUE(more_elements(rig.console));
  EXPECT_EQ(cells_text(rig.grid(), 13, 1, 33), pad("узел   Еще элементы этого типа? Да ", 33));
  EXPECT_EQ(cells_text(rig.grid(), 14, 1, 33), pad("   Еще элементы этого типа? Нет ", 33));
}

TEST(EntryLoop, EntersOneElementPerYesAndStopsAtNo) {
  Rig rig;
  ask_in(rig, win::node_entry, 0, "");
  test::DialogScript(rig.terminal).yes().yes().no();
  int entered = 0;
  entry_loop(rig.console, [&] { ++entered; });
  EXPECT_EQ(entered, 3);
}

}  // namespace
}  // namespace vur
