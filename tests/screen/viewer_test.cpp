#include "screen/viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp866.h"
#include "screen/text_lines.h"
#include "screen/text_pane.h"
#include "support/screen.h"

namespace vur {
namespace {

using test::pad;
using test::Rig;

// The help window: 14x80 at row 10 with a single frame, so the text area is 12x78 at screen row
// 11, column 1: 11 rows of text and the key hint on screen row 22.
constexpr int kTop = 11;
constexpr int kLeft = 1;
constexpr int kHintRow = 22;

void open_help_window(Rig& rig) {
  rig.console.make_window(WindowSpec{32, 0x70, 0x70, "CПРАВКА"_cp, 10, 0, 14, 80});
}

// A screen row of the help window with that text (UTF-8) inside the frame.
std::string framed(const std::string& inner) {
  return "│" + pad(inner, 78) + "│";
}

std::string hint_row(const std::string& status) {
  const std::string hint = " ↑↓←→ PgUp PgDn Home End   Выход: F10, ESC";
  const int status_width = static_cast<int>(test::cp(status).size());
  return framed(pad(hint, 78 - status_width) + status);
}

// 70 lines of 29 bytes, "00:абв...", each ended by CR LF: line n starts at offset 31 * n.
std::string made_up_text() {
  std::string utf8;
  for (int i = 0; i < 70; ++i) {
    utf8 += (i < 10 ? "0" : "") + std::to_string(i) + ":абвгдежзийклмнопрстуфхцчшщ\r\n";
  }
  return test::cp(utf8);
}

std::string made_up_line(int n) {
  return (n < 10 ? "0" : "") + std::to_string(n) + ":абвгдежзийклмнопрстуфхцчшщ";
}

// Shows the text with the keys, then ends with F10; the screen and cursor are those just before
// the F10 was read.
void view(Rig& rig, const std::string& text, std::size_t position, const std::string& keys) {
  open_help_window(rig);
  rig.terminal.push(keys);
  rig.terminal.push(keys::f(10));
  view_text(rig.console, text, position);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
}

std::string char_under_cursor(Rig& rig) {
  const CursorPos c = rig.terminal.cursor();
  return test::cells_text(rig.terminal.shown(), c.row, c.col, 1);
}

struct OpenCase {
  const char* name;
  std::string text;  // CP866
  std::size_t position;
  std::string top_line;  // UTF-8, the first row of the view
  int cursor_row, cursor_col;
  std::string under_cursor;
};

TEST(Viewer, OpensWithTheCursorOnTheCharacterAtThePosition) {
  const std::string text = made_up_text();
  const std::vector<OpenCase> cases = {
      {"position 40", text, 40, made_up_line(1), 0, 9, "ж"},
      {"position 1000", text, 1000, made_up_line(32), 0, 8, "е"},
      // Near the end the view shows a full last page rather than the line at the top.
      {"last line", text, text.size() - 5, made_up_line(59), 10, 26, "ч"},
      {"on a CR LF: end of the line", text, 29, made_up_line(0), 0, 29, " "},
      // The line end after the last line closes it: no empty line 71 follows.
      {"past the end: end of the text", text, 99999, made_up_line(59), 10, 29, " "},
      {"after a TAB", test::cp("\tабв\r\n"), 2, "        абв", 0, 9, "б"},
      {"LF line ends", test::cp("раз\nдва\nтри"), 9, "раз", 2, 1, "р"},
      {"empty text", "", 40, "", 0, 0, " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    view(rig, c.text, c.position, "");
    EXPECT_EQ(rig.row(kTop), framed(c.top_line)) << test::screen_dump(rig.grid());
    EXPECT_EQ(rig.terminal.cursor().row, kTop + c.cursor_row);
    EXPECT_EQ(rig.terminal.cursor().col, kLeft + c.cursor_col);
    EXPECT_EQ(char_under_cursor(rig), c.under_cursor);
  }
}

TEST(Viewer, ShowsTheTextRowsAndTheKeyHint) {
  Rig rig;
  view(rig, made_up_text(), 1000, keys::kRight);
  for (int r = 0; r < 11; ++r) EXPECT_EQ(rig.row(kTop + r), framed(made_up_line(32 + r)));
  EXPECT_EQ(rig.row(kHintRow), hint_row("Стр 33/70 Кол 10 "));
  EXPECT_EQ(test::attr_at(rig.grid(), kHintRow, kLeft), kHintAttr);
  EXPECT_EQ(test::attr_at(rig.grid(), kTop, kLeft), 0x70);
}

struct MoveCase {
  const char* keys_name;
  std::string keys;
  int top_line;  // of made_up_text
  int cursor_row, cursor_col;
};

TEST(Viewer, PagingAndEndKeysMoveTheViewAndTheCursor) {
  const std::string kDown12 = [] {
    std::string k;
    for (int i = 0; i < 12; ++i) k += keys::kDown;
    return k;
  }();
  const std::vector<MoveCase> cases = {
      {"PgDn", keys::kPgDn, 11, 0, 0},
      {"PgDn x6 stops at the last page",
       std::string() + keys::kPgDn + keys::kPgDn + keys::kPgDn + keys::kPgDn + keys::kPgDn +
           keys::kPgDn,
       59, 7, 0},
      {"PgDn PgUp", keys::kPgDn + keys::kPgUp, 0, 0, 0},
      {"PgUp on the first page", keys::kDown + keys::kDown + keys::kPgUp, 0, 0, 0},
      {"Ctrl-End: end of the text", keys::kCtrlEnd, 59, 10, 29},
      {"Ctrl-End Ctrl-Home", keys::kCtrlEnd + keys::kCtrlHome, 0, 0, 0},
      // Home and End go to the top and the end of the text, not of the line.
      {"End: end of the text", keys::kEnd, 59, 10, 29},
      {"End Home: top of the text", keys::kEnd + keys::kHome, 0, 0, 0},
      {"Home from the middle", keys::kPgDn + keys::kRight + keys::kHome, 0, 0, 0},
      {"Down x12 scrolls by one line", kDown12, 2, 10, 0},
      {"Right at a line end goes to the next line", keys::kDown + keys::kLeft + keys::kRight, 0, 1,
       0},
      {"Left at a line start goes to the previous end", keys::kDown + keys::kLeft, 0, 0, 29},
      {"Left and Up at the start stay", keys::kLeft + keys::kUp, 0, 0, 0},
      {"typed keys change nothing", "x\r\b\t", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys_name);
    Rig rig;
    view(rig, made_up_text(), 0, c.keys);
    EXPECT_EQ(rig.row(kTop), framed(made_up_line(c.top_line)));
    EXPECT_EQ(rig.terminal.cursor().row, kTop + c.cursor_row);
    EXPECT_EQ(rig.terminal.cursor().col, kLeft + c.cursor_col);
  }
}

TEST(Viewer, UpAndDownKeepTheColumnAcrossAShortLine) {
  Rig rig;
  const std::string to_line_end = test::repeat(keys::kRight, 10);
  view(rig, "abcdefghij\r\nab\r\nabcdefghij", 0, to_line_end + keys::kDown);
  EXPECT_EQ(rig.terminal.cursor().col, kLeft + 2);
  Rig again;
  view(again, "abcdefghij\r\nab\r\nabcdefghij", 0, to_line_end + keys::kDown + keys::kDown);
  EXPECT_EQ(again.terminal.cursor().row, kTop + 2);
  EXPECT_EQ(again.terminal.cursor().col, kLeft + 10);
}

TEST(Viewer, ScrollsALongLineSidewaysToFollowTheCursor) {
  std::string digits;
  for (int i = 0; i < 20; ++i) digits += "0123456789";
  const std::string text = digits + test::cp("\r\nкоротко");

  Rig rig;
  const std::string to_line_end = test::repeat(keys::kRight, 200);
  view(rig, text, 0, to_line_end);
  // The end of the 200 characters: the view starts at column 123, the cursor on the last cell.
  EXPECT_EQ(rig.row(kTop), framed(digits.substr(123)));
  EXPECT_EQ(rig.row(kTop + 1), framed(""));
  EXPECT_EQ(rig.terminal.cursor().col, kLeft + 77);

  Rig back;
  view(back, text, 0, to_line_end + keys::kHome);
  EXPECT_EQ(back.row(kTop), framed(digits.substr(0, 78)));
  EXPECT_EQ(back.row(kTop + 1), framed("коротко"));

  // Opening at a position far to the right scrolls there at once.
  Rig far;
  view(far, text, 150, "");
  EXPECT_EQ(far.row(kTop), framed(digits.substr(73, 78)));
  EXPECT_EQ(far.terminal.cursor().col, kLeft + 77);
  EXPECT_EQ(char_under_cursor(far), "0");
}

TEST(Viewer, EndsWithF10OrEscAndLeavesTheTextOnTheScreen) {
  for (const std::string& leave : {keys::f(10), keys::kEsc}) {
    Rig rig;
    open_help_window(rig);
    rig.terminal.push(keys::kDown + leave + "left over");
    view_text(rig.console, made_up_text(), 0);
    EXPECT_EQ(rig.terminal.keys_left(), 9u);
    EXPECT_EQ(rig.console.window_count(), 1);
    EXPECT_EQ(rig.row(kTop), framed(made_up_line(0)));
  }
}

TEST(Viewer, FitsAWindowOfOneTextRowWithoutAHint) {
  Rig rig;
  rig.console.make_window(WindowSpec{5, 0x07, 0, "", 0, 0, 1, 20});
  rig.terminal.push(keys::kDown + keys::kEsc);
  view_text(rig.console, "one\ntwo", 0);
  EXPECT_EQ(rig.row(0), pad("two"));
}

TEST(TextLines, SplitJoinAndPlaceOfAnOffset) {
  EXPECT_EQ(split_lines(""), std::vector<std::string>{""});
  EXPECT_EQ(split_lines("a\r\nb\nc\r"), (std::vector<std::string>{"a", "b", "c\r"}));
  EXPECT_EQ(split_lines("a\r\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(join_lines(split_lines("a\r\n\r\nb\r\n")), "a\r\n\r\nb\r\n");
  EXPECT_EQ(join_lines(split_lines("a\nb")), "a\r\nb");

  const std::string text = "ab\r\ncd\nef";
  const std::vector<std::pair<std::size_t, TextPlace>> places = {
      {0, {0, 0}}, {2, {0, 2}}, {3, {0, 2}}, {4, {1, 0}},
      {6, {1, 2}}, {7, {2, 0}}, {9, {2, 2}}, {50, {2, 2}},
  };
  for (const auto& [offset, place] : places)
    EXPECT_EQ(place_of_offset(text, offset), place) << "offset " << offset;
}

}  // namespace
}  // namespace vur
