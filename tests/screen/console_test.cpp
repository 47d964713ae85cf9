#include "screen/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "support/screen.h"

namespace vur {
namespace {

using test::attr_at;
using test::pad;
using test::Rig;

WindowSpec plain(int number, int row, int col, int height, int width, std::uint8_t attr = 0x07) {
  return WindowSpec{number, attr, 0, "", row, col, height, width};
}

std::array<int, 8> outer_and_text(const WindowGeometry& g) {
  return {g.row, g.col, g.height, g.width, g.text_row, g.text_col, g.text_rows, g.text_cols};
}

TEST(ConsoleWindows, FramedWindowWithTitleCentred) {
  Rig rig;
  rig.console.make_window({5, 0x70, 0x74, "ОКНО"_cp, 2, 10, 5, 20});
  EXPECT_EQ(rig.row(1), pad(""));
  EXPECT_EQ(rig.row(2), pad("          ┌───────ОКНО───────┐"));
  EXPECT_EQ(rig.row(3), pad("          │                  │"));
  EXPECT_EQ(rig.row(5), pad("          │                  │"));
  EXPECT_EQ(rig.row(6), pad("          └──────────────────┘"));
  EXPECT_EQ(rig.row(7), pad(""));
  const auto& g = rig.grid();
  EXPECT_EQ(attr_at(g, 2, 10), 0x74);
  EXPECT_EQ(attr_at(g, 2, 18), 0x74);  // the title has the frame's colours
  EXPECT_EQ(attr_at(g, 4, 29), 0x74);
  EXPECT_EQ(attr_at(g, 6, 20), 0x74);
  EXPECT_EQ(attr_at(g, 3, 11), 0x70);
  EXPECT_EQ(attr_at(g, 5, 28), 0x70);
  EXPECT_EQ(attr_at(g, 3, 9), 0x07);
  EXPECT_EQ(attr_at(g, 3, 30), 0x07);

  const WindowGeometry geo = rig.console.window_geometry();
  EXPECT_EQ(rig.console.current_window(), 5);
  EXPECT_EQ(geo.number, 5);
  EXPECT_EQ(geo.screen_attr, 0x70);
  EXPECT_EQ(geo.frame_attr, 0x74);
  EXPECT_EQ(geo.title, "ОКНО"_cp);
  EXPECT_EQ(outer_and_text(geo), (std::array<int, 8>{2, 10, 5, 20, 3, 11, 3, 18}));

  // Text starts inside the frame.
  rig.console.write("x");
  EXPECT_EQ(rig.row(3), pad("          │x                 │"));
}

TEST(ConsoleWindows, GivenFrameCharactersOddTitleAndUnframedWindows) {
  Rig rig;
  rig.console.make_window({1, 0x1E, 0x1E, "АБВ"_cp, 0, 0, 3, 10, kDoubleFrame});
  EXPECT_EQ(rig.row(0), pad("╔══АБВ═══╗"));
  EXPECT_EQ(rig.row(1), pad("║        ║"));
  EXPECT_EQ(rig.row(2), pad("╚════════╝"));
  // A title longer than the frame line is cut to it.
  rig.console.make_window({2, 0x70, 0x70, "ДЛИННЫЙ ЗАГОЛОВОК"_cp, 5, 0, 3, 8});
  EXPECT_EQ(rig.row(5), pad("┌ДЛИННЫ┐"));
  // Without a frame the whole window is text, and a title is not shown.
  rig.console.make_window({3, 0x34, 0, "T", 10, 70, 2, 10});
  EXPECT_EQ(outer_and_text(rig.console.window_geometry()),
            (std::array<int, 8>{10, 70, 2, 10, 10, 70, 2, 10}));
  rig.console.write("0123456789");
  EXPECT_EQ(
      rig.row(10),
      pad("                                                                      0123456789"));
  EXPECT_EQ(attr_at(rig.grid(), 11, 70), 0x34);
  EXPECT_EQ(attr_at(rig.grid(), 11, 69), 0x07);
}

TEST(ConsoleWindows, WindowThatDoesNotFitIsAProgrammingError) {
  const WindowSpec bad[] = {
      plain(1, -1, 0, 2, 10),
      plain(1, 0, -1, 2, 10),
      plain(1, 24, 0, 2, 10),
      plain(1, 0, 71, 2, 10),
      plain(1, 0, 0, 26, 10),
      plain(1, 0, 0, 5, 81),
      plain(1, 0, 0, 0, 10),
      plain(1, 0, 0, 5, 0),
      {1, 0x70, 0x70, "", 0, 0, 2, 10},  // a frame needs a text row inside
      {1, 0x70, 0x70, "", 0, 0, 5, 2},
      plain(1, 1, 0, std::numeric_limits<int>::max(), 10),  // sizes a sum would overflow
      plain(1, 0, 1, 2, std::numeric_limits<int>::max()),
  };
  for (const WindowSpec& w : bad) {
    Rig rig;
    EXPECT_THROW(rig.console.make_window(w), std::logic_error)
        << w.row << "," << w.col << " " << w.height << "x" << w.width;
    EXPECT_EQ(rig.console.window_count(), 0);
  }
  Rig rig;
  EXPECT_NO_THROW(rig.console.make_window(plain(1, 0, 0, 25, 80)));
  EXPECT_NO_THROW(rig.console.make_window(plain(2, 24, 79, 1, 1)));
  EXPECT_NO_THROW(rig.console.make_window({3, 0x70, 0x70, "", 22, 77, 3, 3}));
}

TEST(ConsoleWindows, RemovingAWindowRestoresWhatLayBeneath) {
  Rig rig;
  rig.console.make_window(plain(1, 0, 0, 3, 20, 0x1E));
  rig.console.write("aaaaaaaaaaaaaaaaaaaa");
  rig.console.new_line();
  rig.console.write("second line");
  const ScreenGrid before = rig.grid();

  rig.console.make_window({2, 0x70, 0x74, "X", 0, 5, 3, 10});
  EXPECT_EQ(rig.row(0), pad("aaaaa┌───X────┐aaaaa"));
  EXPECT_EQ(rig.row(1), pad("secon│        │     "));
  EXPECT_EQ(rig.console.current_window(), 2);

  rig.console.remove_window();
  EXPECT_EQ(rig.grid(), before);
  EXPECT_EQ(rig.console.current_window(), 1);
  // The window beneath carries on where its cursor was.
  rig.console.write("!");
  EXPECT_EQ(rig.row(1), pad("second line!"));

  rig.console.remove_window();
  EXPECT_EQ(rig.row(0), pad(""));
  EXPECT_EQ(attr_at(rig.grid(), 0, 0), 0x07);
  EXPECT_THROW(rig.console.remove_window(), std::logic_error);
  EXPECT_THROW(rig.console.current_window(), std::logic_error);
}

TEST(ConsoleWindows, SelectBringsTheFrontMostWindowOfANumberToTheFront) {
  Rig rig;
  rig.console.make_window(plain(1, 0, 0, 1, 10));
  rig.console.write("1111111111");
  rig.console.make_window(plain(2, 0, 5, 1, 10));
  rig.console.write("2222222222");
  rig.console.make_window(plain(3, 0, 10, 1, 10));
  rig.console.write("3333333333");
  EXPECT_EQ(rig.row(0), pad("11111222223333333333"));

  rig.console.select_window(1);
  EXPECT_EQ(rig.console.current_window(), 1);
  EXPECT_EQ(rig.row(0), pad("11111111113333333333"));
  rig.console.select_window(2);
  EXPECT_EQ(rig.row(0), pad("11111222222222233333"));
  // Removing the front window leaves the one that was next in front current.
  rig.console.remove_window();
  EXPECT_EQ(rig.console.current_window(), 1);
  EXPECT_EQ(rig.row(0), pad("11111111113333333333"));
  EXPECT_THROW(rig.console.select_window(99), std::logic_error);

  // Two windows with one number: the front-most is selected.
  rig.console.make_window(plain(7, 2, 0, 1, 5));
  rig.console.write("back");
  rig.console.make_window(plain(7, 2, 10, 1, 5));
  rig.console.write("front");
  rig.console.select_window(1);
  rig.console.select_window(7);
  rig.console.write("+");
  EXPECT_EQ(rig.row(2), pad("back      front"));
  rig.console.remove_window();
  rig.console.select_window(7);
  rig.console.write("+");
  EXPECT_EQ(rig.row(2), pad("back+"));
}

TEST(ConsoleWrite, StringsCharactersNumbersAndRealsAtTheCursor) {
  Rig rig;
  rig.console.make_window(plain(1, 5, 0, 4, 30, 0x1E));
  rig.console.write("ab");
  rig.console.write('\t');
  rig.console.write('c');
  rig.console.write("\t");
  rig.console.write(42);
  rig.console.write(' ');
  rig.console.write(-7);
  rig.console.write(' ');
  rig.console.write_real(0.8);
  rig.console.write(' ');
  rig.console.write_real(2.5e9);  // runs past the right edge
  EXPECT_EQ(rig.row(5), pad("ab      c       42 -7 0.8 2.5E"));
  EXPECT_EQ(rig.row(6), pad(""));  // nothing wraps
  EXPECT_EQ(rig.console.get_cursor(), std::make_pair(0, 30));
  EXPECT_EQ(attr_at(rig.grid(), 5, 3), 0x1E);

  rig.console.write("\n1234567\tx\n12345678\tx\nЁж"_cp);
  rig.console.write(1234567890123LL);
  EXPECT_EQ(rig.row(6), pad("1234567 x"));
  EXPECT_EQ(rig.row(7), pad("12345678        x"));
  EXPECT_EQ(rig.row(8), pad("Ёж1234567890123"));
}

TEST(ConsoleWrite, TabStopsCountFromTheWindowsOwnLeftEdge) {
  Rig rig;
  rig.console.make_window({1, 0x70, 0x70, "", 0, 3, 3, 30});
  rig.console.write("a\tb\t\tc");
  EXPECT_EQ(rig.row(1), pad("   │a       b               c   │"));
  // A TAB past the right edge moves nothing into view.
  rig.console.write("\t\tz");
  EXPECT_EQ(rig.row(1), pad("   │a       b               c   │"));
}

TEST(ConsoleWrite, NewLineAtTheBottomScrollsTheWindowUp) {
  Rig rig;
  rig.console.make_window({1, 0x70, 0x74, "", 0, 0, 5, 12});
  rig.console.set_field_attribute(0, 0, 10, 0x4F);
  rig.console.write("one\ntwo\nthree");
  rig.console.new_line();
  rig.console.write("four");
  EXPECT_EQ(rig.row(0), pad("┌──────────┐"));
  EXPECT_EQ(rig.row(1), pad("│two       │"));
  EXPECT_EQ(rig.row(2), pad("│three     │"));
  EXPECT_EQ(rig.row(3), pad("│four      │"));
  EXPECT_EQ(rig.row(4), pad("└──────────┘"));
  EXPECT_EQ(rig.console.get_cursor(), std::make_pair(2, 4));
  // The line that scrolled in is blank in the window's colours.
  rig.console.new_line();
  EXPECT_EQ(rig.row(3), pad("│          │"));
  for (int c = 1; c <= 10; ++c) EXPECT_EQ(attr_at(rig.grid(), 3, c), 0x70);
}

TEST(ConsoleWrite, FieldsAreCutOrPaddedAndKeepTheirColours) {
  Rig rig;
  rig.console.make_window({1, 0x70, 0x74, "", 0, 0, 5, 12});
  rig.console.write("xxxxxxxxxx\nxxxxxxxxxx");
  rig.console.write_field(0, 2, 5, "abcdefgh");
  rig.console.write_field(1, 2, 5, "ab");
  rig.console.write_field(2, 7, 6, "tail");  // past the right edge: cut there
  rig.console.write_field(7, 0, 5, "gone");  // outside the window: nothing happens
  rig.console.write_field(0, -2, 3, "abc");
  EXPECT_EQ(rig.row(1), pad("│cxabcdexxx│"));
  EXPECT_EQ(rig.row(2), pad("│xxab   xxx│"));
  EXPECT_EQ(rig.row(3), pad("│       tai│"));
  EXPECT_EQ(rig.row(4), pad("└──────────┘"));

  rig.console.set_field_attribute(1, 8, 5, 0x17);
  rig.console.set_field_attribute(-1, 0, 5, 0x17);
  rig.console.set_field_attribute(20, 0, 5, 0x17);
  const std::uint8_t expected[] = {0x74, 0x70, 0x70, 0x70, 0x70, 0x70,
                                   0x70, 0x70, 0x70, 0x17, 0x17, 0x74};
  for (int c = 0; c < 12; ++c) EXPECT_EQ(attr_at(rig.grid(), 2, c), expected[c]) << c;
  EXPECT_EQ(rig.row(2), pad("│xxab   xxx│"));  // the characters stay
  // A later field write keeps the colours set on the cells.
  rig.console.write_field(1, 8, 2, "zz");
  EXPECT_EQ(attr_at(rig.grid(), 2, 9), 0x17);
  EXPECT_EQ(attr_at(rig.grid(), 0, 0), 0x74);

  // Clearing blanks the text area in the window's colours; the frame stays.
  rig.console.clear_window();
  EXPECT_EQ(rig.row(1), pad("│          │"));
  EXPECT_EQ(rig.row(2), pad("│          │"));
  EXPECT_EQ(attr_at(rig.grid(), 2, 9), 0x70);
  EXPECT_EQ(rig.row(0), pad("┌──────────┐"));
  EXPECT_EQ(rig.console.get_cursor(), std::make_pair(0, 0));
}

TEST(ConsoleWrite, FieldsOfExtremeLengthsAndColumnsReachOnlyTheWindowsEdges) {
  Rig rig;
  rig.console.make_window({1, 0x70, 0x74, "", 0, 0, 4, 12});
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  rig.console.write_field(0, 3, kMax, "ab");
  rig.console.set_field_attribute(0, 3, kMax, 0x17);
  rig.console.write_field(1, kMax, kMax, "x");
  rig.console.set_field_attribute(1, kMax, 2, 0x17);
  rig.console.write_field(1, kMin, kMax, "x");
  rig.console.write_field(1, -kMax, kMax, "x");
  rig.console.write_field(1, 0, kMin, "x");
  EXPECT_EQ(rig.row(1), pad("│   ab     │"));
  EXPECT_EQ(rig.row(2), pad("│          │"));
  for (int c = 1; c <= 10; ++c) EXPECT_EQ(attr_at(rig.grid(), 1, c), c < 4 ? 0x70 : 0x17) << c;
  for (int c = 1; c <= 10; ++c) EXPECT_EQ(attr_at(rig.grid(), 2, c), 0x70) << c;
}

TEST(ConsoleCursor, SetGetAndThePositionShownOnTheTerminal) {
  Rig rig;
  rig.console.make_window({1, 0x70, 0x74, "", 4, 10, 6, 20});
  rig.console.set_cursor(2, 5);
  EXPECT_EQ(rig.console.get_cursor(), std::make_pair(2, 5));
  rig.console.write("x");
  EXPECT_EQ(rig.console.get_cursor(), std::make_pair(2, 6));
  EXPECT_EQ(rig.row(7), pad("          │     x            │"));
  rig.console.refresh();
  EXPECT_EQ(rig.terminal.cursor().row, 7);
  EXPECT_EQ(rig.terminal.cursor().col, 17);
  // Positions outside the window are brought inside it.
  rig.console.set_cursor(50, -3);
  EXPECT_EQ(rig.console.get_cursor(), std::make_pair(3, 0));
  // Each window keeps its own cursor.
  rig.console.make_window(plain(2, 0, 0, 2, 10));
  EXPECT_EQ(rig.console.get_cursor(), std::make_pair(0, 0));
  rig.console.remove_window();
  EXPECT_EQ(rig.console.get_cursor(), std::make_pair(3, 0));
}

TEST(ConsoleInput, KeyReadShowsTheScreenFirst) {
  Rig rig;
  rig.console.make_window(plain(1, 0, 0, 1, 10));
  rig.console.write("ready");
  rig.terminal.push(keys::kDown);
  EXPECT_EQ(rig.console.read_key_byte(), 0);
  EXPECT_EQ(test::row_text(rig.terminal.shown(), 0), pad("ready"));
  EXPECT_EQ(rig.console.read_key_byte(), 80);
  EXPECT_THROW(rig.console.read_key_byte(), ScriptExhausted);
}

TEST(ConsoleInput, ReadLineEchoesErasesAndEndsOnEnter) {
  Rig rig;
  rig.console.make_window({1, 0x70, 0x74, "", 0, 0, 5, 20});
  rig.console.write("Имя: "_cp);
  rig.terminal.push(keys::kBackspace);  // nothing typed yet: the prompt stays
  rig.terminal.type("ab");
  rig.terminal.push(keys::kBackspace + keys::kLeft + keys::kEsc + keys::kTab + keys::f(1));
  rig.terminal.type("вг");
  rig.terminal.push(keys::kEnter);
  EXPECT_EQ(rig.console.read_line(), "aвг"_cp);
  EXPECT_EQ(rig.row(1), pad("│Имя: aвг          │"));
  EXPECT_EQ(rig.console.get_cursor(), std::make_pair(1, 0));

  rig.terminal.push(keys::kEnter);
  EXPECT_EQ(rig.console.read_line(), "");
  EXPECT_EQ(rig.console.get_cursor(), std::make_pair(2, 0));
}

// What the user saw when a key was read: the top rows of the screen (cut to a width) and the
// cursor.
struct Seen {
  std::vector<std::string> rows;
  std::pair<int, int> cursor;
  bool operator==(const Seen&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const Seen& s) {
    for (const auto& r : s.rows) os << "[" << r << "] ";
    return os << "cursor " << s.cursor.first << "," << s.cursor.second;
  }
};

// A scripted terminal that also keeps the cursor of every screen shown.
class WatchedTerminal : public ScriptedTerminal {
 public:
  WatchedTerminal() { record_frames(true); }
  void present(const ScreenGrid& grid, CursorPos cursor) override {
    ScriptedTerminal::present(grid, cursor);
    cursors_.emplace_back(cursor.row, cursor.col);
  }
  // The screen as it stood when key number `key` of the script was read.
  Seen seen(std::size_t key, int rows, int cols) const {
    Seen s{{}, cursors_.at(key)};
    for (int r = 0; r < rows; ++r) s.rows.push_back(test::cells_text(frames().at(key), r, 0, cols));
    return s;
  }

 private:
  std::vector<std::pair<int, int>> cursors_;
};

Seen seen(std::vector<std::string> rows, int cols, std::pair<int, int> cursor) {
  for (auto& r : rows) r = pad(r, cols);
  return {rows, cursor};
}

TEST(ConsoleInput, ReadLineWrapsAtTheRightEdgeAndBackspaceWalksBackOverTheWrap) {
  WatchedTerminal terminal;
  Console console(terminal);
  console.make_window(plain(1, 0, 0, 4, 5));
  auto at_key = [&](std::size_t key) { return terminal.seen(key, 4, 5); };
  console.write("ab");
  terminal.type("cdef");                               // keys 0-3; f is typed at the edge
  terminal.push(keys::kBackspace);                     // 4
  terminal.type("g");                                  // 5
  terminal.push(keys::kBackspace + keys::kBackspace);  // 6, 7
  terminal.type("X");                                  // 8
  terminal.push(keys::kEnter);                         // 9
  EXPECT_EQ(console.read_line(), "cdX");
  // The character typed at the edge shows at the start of the next row.
  EXPECT_EQ(at_key(4), seen({"abcde", "f", "", ""}, 5, {1, 1}));
  // Backspace erases it and puts the cursor back at the end of the row above; a character typed
  // then wraps again, and Backspace goes on over the row above.
  EXPECT_EQ(at_key(5), seen({"abcde", "", "", ""}, 5, {0, 4}));
  EXPECT_EQ(at_key(6), seen({"abcde", "g", "", ""}, 5, {1, 1}));
  EXPECT_EQ(at_key(8), seen({"abcd", "", "", ""}, 5, {0, 4}));
  EXPECT_EQ(console.get_cursor(), std::make_pair(1, 0));

  // After a prompt that runs past the edge (its tail is not shown) the typed text starts at
  // column 0 of the next row. Erased back to nothing, ENTER goes to the row after the prompt as
  // if nothing had wrapped.
  console.write("0123456");
  terminal.type("p");                                  // 10
  terminal.push(keys::kBackspace);                     // 11
  terminal.type("qr");                                 // 12, 13
  terminal.push(keys::kBackspace + keys::kBackspace);  // 14, 15
  terminal.push(keys::kEnter);                         // 16
  EXPECT_EQ(console.read_line(), "");
  EXPECT_EQ(at_key(11), seen({"abcdX", "01234", "p", ""}, 5, {2, 1}));
  EXPECT_EQ(at_key(12), seen({"abcdX", "01234", "", ""}, 5, {1, 4}));
  EXPECT_EQ(at_key(14), seen({"abcdX", "01234", "qr", ""}, 5, {2, 2}));
  EXPECT_EQ(at_key(16), seen({"abcdX", "01234", "", ""}, 5, {1, 4}));
  EXPECT_EQ(console.get_cursor(), std::make_pair(2, 0));
}

TEST(ConsoleInput, ReadLineKeepsTextTypedPastTheEdgeAndScrollsAtTheBottom) {
  WatchedTerminal terminal;
  Console console(terminal);
  console.make_window(plain(1, 0, 0, 2, 5));
  auto at_key = [&](std::size_t key) { return terminal.seen(key, 2, 5); };
  console.write("top");
  console.new_line();
  terminal.type("abcdefg");  // keys 0-6; f is typed at the edge of the bottom row
  terminal.push(keys::kBackspace + keys::kBackspace + keys::kBackspace);  // 7-9
  terminal.type("X");                                                     // 10
  terminal.push(keys::kEnter);                                            // 11
  EXPECT_EQ(console.read_line(), "abcdX");
  EXPECT_EQ(at_key(5), seen({"top", "abcde"}, 5, {1, 4}));
  // The wrap on the bottom row scrolled the window up by one.
  EXPECT_EQ(at_key(6), seen({"abcde", "f"}, 5, {1, 1}));
  EXPECT_EQ(at_key(7), seen({"abcde", "fg"}, 5, {1, 2}));
  // Backspace erases the cells where the characters show after the scroll.
  EXPECT_EQ(at_key(9), seen({"abcde", ""}, 5, {0, 4}));
  EXPECT_EQ(at_key(10), seen({"abcd", ""}, 5, {0, 4}));
  EXPECT_EQ(test::cells_text(console.grid(), 0, 0, 5), pad("abcdX", 5));
  EXPECT_EQ(console.get_cursor(), std::make_pair(1, 0));

  // A line exactly as wide as the window: ENTER at the edge scrolls once, with no empty row.
  terminal.type_line("12345");
  EXPECT_EQ(console.read_line(), "12345");
  EXPECT_EQ(test::cells_text(console.grid(), 0, 0, 5), pad("12345", 5));
  EXPECT_EQ(test::cells_text(console.grid(), 1, 0, 5), pad("", 5));
  EXPECT_EQ(console.get_cursor(), std::make_pair(1, 0));
}

TEST(ConsoleInput, BackspaceOverCharactersScrolledOutOfAOneRowWindowKeepsTheLineRight) {
  WatchedTerminal terminal;
  Console console(terminal);
  console.make_window(plain(1, 0, 0, 1, 3));
  terminal.type("abcd");  // keys 0-3; d wraps and abc scrolls out of the window
  terminal.push(keys::kBackspace + keys::kBackspace);  // 4, 5
  terminal.type("x");                                  // 6
  terminal.push(keys::kBackspace + keys::kBackspace);  // 7, 8
  terminal.type_line("yz");                            // 9-11
  EXPECT_EQ(console.read_line(), "ayz");
  EXPECT_EQ(terminal.seen(6, 1, 3), seen({""}, 3, {0, 2}));
  EXPECT_EQ(terminal.seen(11, 1, 3), seen({" yz"}, 3, {0, 2}));
}

TEST(ConsoleInput, ReadRealTakesANumberLineOrNothing) {
  struct Case {
    const char* typed;
    std::optional<double> value;
  };
  const Case cases[] = {{"0.5", 0.5},
                        {" -1e-3 ", -0.001},
                        {"abc", std::nullopt},
                        {"", std::nullopt},
                        {"0,5", std::nullopt}};
  for (const auto& c : cases) {
    Rig rig;
    rig.console.make_window(plain(1, 0, 0, 2, 20));
    rig.terminal.type_line(c.typed);
    EXPECT_EQ(rig.console.read_real(), c.value) << c.typed;
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
  }
}

TEST(ConsoleOutputFile, OutputGoesToTheFileWithCrLf) {
  test::TempDir dir;
  dir.write("список.txt", "old contents that are longer than the new ones");
  Rig rig;
  rig.console.make_window(plain(1, 0, 0, 3, 20));
  rig.console.write("on screen");
  const ScreenGrid before = rig.grid();

  rig.console.open_output_file("список.txt"_cp);
  EXPECT_TRUE(rig.console.output_redirected());
  rig.console.write("ab\tc");
  rig.console.new_line();
  rig.console.write("Ёж\n"_cp);
  rig.console.write(-12);
  rig.console.write(' ');
  rig.console.write_real(1e9);
  rig.console.new_line();
  EXPECT_EQ(rig.grid(), before);
  rig.console.close_output_file();
  EXPECT_FALSE(rig.console.output_redirected());
  EXPECT_EQ(dir.read("список.txt"), "ab\tc\r\n\xF0\xA6\r\n-12 1.E+09\r\n");

  rig.console.write("!");
  EXPECT_EQ(rig.row(0), pad("on screen!"));
}

TEST(ConsoleOutputFile, LargeOutputIsWrittenWhole) {
  test::TempDir dir;
  Rig rig;
  rig.console.make_window(plain(1, 0, 0, 3, 20));
  rig.console.open_output_file("big.txt");
  std::string line(99, 'z');
  for (int i = 0; i < 2000; ++i) {
    rig.console.write(line);
    rig.console.new_line();
  }
  rig.console.close_output_file();
  EXPECT_EQ(dir.read("big.txt").size(), 2000u * 101u);
  EXPECT_EQ(dir.read("big.txt").substr(0, 101), line + "\r\n");
}

TEST(ConsoleOutputFile, ASymbolicLinkIsNotFollowedAndAMissingDirectoryFails) {
  test::TempDir dir;
  dir.write("target.txt", "keep");
  std::filesystem::create_symlink("target.txt", dir.path() / "link.txt");
  Rig rig;
  rig.console.make_window(plain(1, 0, 0, 3, 20));
  EXPECT_THROW(rig.console.open_output_file("link.txt"), PlatformError);
  EXPECT_FALSE(rig.console.output_redirected());
  EXPECT_EQ(dir.read("target.txt"), "keep");

  try {
    rig.console.open_output_file("no-such-dir/out.txt");
    ADD_FAILURE() << "opened a file in a missing directory";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.file(), "no-such-dir/out.txt");
    EXPECT_FALSE(e.cause().empty());
  }
  // Output still goes to the screen.
  rig.console.write("ok");
  EXPECT_EQ(rig.row(0), pad("ok"));
}

}  // namespace
}  // namespace vur
