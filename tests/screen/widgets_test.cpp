/*
 * Plays typed keys against a test screen to check a pop-up menu and a scrolling picker, then
 * compares the returned choice and the drawn frames with fixed expectations. A script of keys has
 * to be pushed before the widget is called, because the call itself reads the keys. The returned
 * number counts from 1, 0 stands for Esc, and no value means an empty list. The helpers for
 * letters, placement, scrolling and colours are pure calculations, checked on tables of cases
 * without a screen.
 */
#include "screen/widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp866.h"
#include "screen/layout.h"
#include "screen/menu/main_menu.h"
#include "support/screen.h"

namespace vur {
namespace {

using test::attr_at;
using test::pad;
using test::Rig;

using test::repeat;

// Numbering starts at 1, so the number in a text equals the result expected when that item is
// chosen. A count of 0 gives an empty list.
std::vector<std::string> numbered(const std::string& utf8_word, int count) {
  std::vector<std::string> items;
  for (int i = 1; i <= count; ++i) items.push_back(test::cp(utf8_word + " " + std::to_string(i)));
  return items;
}

// The list is built on the first call and kept for the rest of the run, so the returned reference
// stays valid between tests.
const std::vector<std::string>& five_items() {
  static const std::vector<std::string> items = {"один"_cp, "два"_cp, "три"_cp, "четыре"_cp,
                                                 "пять"_cp};
  return items;
}

// The frame starts at row 3, column 5, so item k is drawn on row 3 + k with its text from column
// 6. The tests that look at single cells rely on these numbers.
std::optional<int> run_popup(Rig& rig, const std::vector<std::string>& items, int first,
                             const std::string& script) {
  rig.terminal.push(script);
  return popup_menu(rig.console, 3, 5, 0x71, 0x71, items, "", first);
}

struct MenuCase {
  int first;
  std::string script;
  int result;
  const char* what;
};

TEST(PopupMenu, MovesWithoutWrapAndChoosesWithEnterOrF10) {
  using namespace keys;
  // Moves stop at the ends: six downs from item 1 of 5 give 5, where wrapping would give 2. A
  // first choice outside the list goes to the nearest end, so -5 gives 1 and 9 gives 5.
  const MenuCase cases[] = {
      {1, kEnter, 1, "enter on the first item"},
      {1, kUp + kEnter, 1, "up on the first item"},
      {1, kDown + kDown + kEnter, 3, "down twice"},
      {1, kDown + kDown + kDown + kDown + kDown + kDown + kEnter, 5, "down on the last item"},
      {1, kEnd + kUp + kEnter, 4, "end then up"},
      {1, kPgDn + kEnter, 5, "pgdn to the last"},
      {4, kHome + kEnter, 1, "home"},
      {4, kPgUp + kEnter, 1, "pgup to the first"},
      {1, f(10), 1, "F10 chooses like enter"},
      {1, kDown + f(10), 2, "F10 after a move"},
      {1, kEsc, 0, "esc"},
      {3, kDown + kEsc, 0, "esc after a move"},
      {1,
       kCtrlC + kTab + kLeft + kRight + kDel + kIns + f(1) + f(9) + kCtrlHome + kBackspace + kEnter,
       1, "keys the menu does not use do nothing"},
      {0, kEnter, 1, "first choice 0"},
      {-5, kEnter, 1, "first choice below 1"},
      {9, kEnter, 5, "first choice above N"},
      {3, kEnter, 3, "first choice 3"},
      {5, kDown + kEnter, 5, "starting on the last item"},
  };
  for (const auto& c : cases) {
    Rig rig;
    // With window 1 open beforehand, the last check of the loop can show that it is current again
    // once the menu closes.
    rig.console.make_window({1, 0x34, 0, "", 1, 0, 23, 80});
    EXPECT_EQ(run_popup(rig, five_items(), c.first, c.script), c.result) << c.what;
    // The result alone is not enough: an unused key that chose item 1 would also return 1, but it
    // would leave the rest of the script unread.
    EXPECT_EQ(rig.terminal.keys_left(), 0u) << c.what;
    EXPECT_EQ(rig.console.current_window(), 1) << c.what;
  }
}

TEST(PopupMenu, LettersChooseAtOnceInTheMainMenu) {
  using namespace keys;
  // Scripts for matching letters hold no Enter, so the letter itself has to choose. The letter О
  // fits both item 1 and item 13 and gives the earlier one.
  const MenuCase cases[] = {
      {1, "D", 12, "Latin D: the only item with a Latin capital"},
      {1, "d", 12, "small Latin d"},
      {1, "П"_cp, 5, "a Cyrillic capital: the first item beginning with it"},
      {1, "О"_cp, 1, "О: О программе before Окончание"},
      {1, "С"_cp, 2, "С"},
      {1, "Р"_cp, 7, "Р"},
      {1, "В"_cp, 4, "В: Ввод before Выход"},
      {1, "У"_cp, 10, "У"},
      {1, kDown + kDown + "п"_cp + kEnter, 3, "a small Cyrillic letter does nothing"},
      {1, "x" + "я"_cp + "1" + kEnter, 1, "letters that match nothing"},
      {1, "C" + kEnter, 1, "Latin C is not the Cyrillic С"},
  };
  for (const auto& c : cases) {
    Rig rig;
    EXPECT_EQ(run_popup(rig, main_menu_items(), c.first, c.script), c.result) << c.what;
    EXPECT_EQ(rig.terminal.keys_left(), 0u) << c.what;
  }
}

// Positions here count from 0, while the menu returns numbers from 1.
TEST(PopupMenu, FindItemByLetter) {
  const std::vector<std::string> items = {"вход"_cp, "ABC", "xyz", "бDEF"_cp, "Dz", "b"};
  struct Case {
    // Unsigned, because CP866 letters such as 0xA2 lie above 0x7F.
    std::uint8_t ch;
    std::optional<int> pos;
  };
  // Latin letters match in either case, Cyrillic ones only as typed: x and X both give 2, while
  // 0x82 misses the item that starts with 0xA2.
  const Case cases[] = {
      {'A', 1},
      {'a', 1},  // the first Latin capital of an item, in either case
      {'B', 5},  // B is not ABC's first capital: the item beginning with b
      {'D', 3},
      {'d', 3},  // бDEF's first Latin capital comes before Dz
      {'x', 2},
      {'X', 2},              // no item's capital: the first character, in lower case
      {0xA2, 0},             // в
      {0x82, std::nullopt},  // В: no item begins with it
      {'q', std::nullopt},
      {' ', std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_item_by_letter(c.ch, items), c.pos) << int(c.ch);
  // Both items begin with a space, yet a space must not choose them.
  EXPECT_EQ(find_item_by_letter(' ', {"  Да   "_cp, "  Нет  "_cp}), std::nullopt);
  // An empty item has no first character to compare, so it gives no match, just like an empty
  // list.
  EXPECT_EQ(find_item_by_letter('a', {""}), std::nullopt);
  EXPECT_EQ(find_item_by_letter('a', {}), std::nullopt);
}

TEST(PopupMenu, DrawsTheMainMenuAndHighlightsTheCurrentRow) {
  Rig rig;
  // Recording is needed because the menu window is closed before the call returns, and the final
  // screen no longer shows it.
  rig.terminal.record_frames(true);
  EXPECT_EQ(run_popup(rig, main_menu_items(), 1, keys::kDown + keys::kEsc), 0);
  // A frame is shown before each key byte; a special key is two bytes.
  ASSERT_EQ(rig.terminal.frames().size(), 3u);
  // Frame 0 shows the menu before a key is read. The 13 items and two border rows fill rows 3 to
  // 17; the longest item, 40 characters, sets the inner width.
  const ScreenGrid& first = rig.terminal.frames()[0];
  EXPECT_EQ(test::row_text(first, 2), pad(""));
  EXPECT_EQ(test::row_text(first, 3), pad("     ┌────────────────────────────────────────┐"));
  EXPECT_EQ(test::row_text(first, 4), pad("     │О программе                             │"));
  EXPECT_EQ(test::row_text(first, 5), pad("     │Справочная информация                   │"));
  EXPECT_EQ(test::row_text(first, 9), pad("     │Сохранение загруженного множества правил│"));
  EXPECT_EQ(test::row_text(first, 16), pad("     │Окончание работы с программой.          │"));
  EXPECT_EQ(test::row_text(first, 17), pad("     └────────────────────────────────────────┘"));
  EXPECT_EQ(test::row_text(first, 18), pad(""));
  // Columns 6 to 45 lie between the borders at 5 and 46, so the highlight covers the whole row and
  // not just the text.
  for (int c = 6; c <= 45; ++c) {
    EXPECT_EQ(attr_at(first, 4, c), 0x17) << c;
    EXPECT_EQ(attr_at(first, 5, c), 0x71) << c;
  }
  EXPECT_EQ(attr_at(first, 4, 5), 0x71);
  EXPECT_EQ(attr_at(first, 4, 46), 0x71);
  EXPECT_EQ(rig.terminal.cursor().row, 5);  // the cursor is on the highlighted row
  // Frame 1 falls between the two bytes of Down; frame 2 is the first to show the moved highlight.
  const ScreenGrid& second = rig.terminal.frames()[2];
  EXPECT_EQ(attr_at(second, 4, 6), 0x71);
  EXPECT_EQ(attr_at(second, 5, 6), 0x17);
  EXPECT_EQ(rig.terminal.cursor().col, 6);
  // The menu window is gone afterwards.
  EXPECT_EQ(rig.row(4), pad(""));
  EXPECT_EQ(rig.console.window_count(), 0);
}

// Frame attribute 0 leaves out the border, so item 1 lands on row 0. The window is 4 columns wide
// although the longest item has 2, because the empty title still asks for 0 + 4.
TEST(PopupMenu, WithoutAFrameTheWindowIsNRowsByW0) {
  Rig rig;
  rig.terminal.record_frames(true);
  rig.terminal.push(keys::kEnter);
  EXPECT_EQ(popup_menu(rig.console, 0, 0, 0x3E, 0, {"a", "bb", "c"}, "", 2), 2);
  const ScreenGrid& shown = rig.terminal.frames().front();
  EXPECT_EQ(test::row_text(shown, 0), pad("a"));
  EXPECT_EQ(test::row_text(shown, 1), pad("bb"));
  EXPECT_EQ(test::row_text(shown, 2), pad("c"));
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(attr_at(shown, 0, c), 0x3E) << c;
    EXPECT_EQ(attr_at(shown, 1, c), 0x6B) << c;  // the first choice, highlighted
    EXPECT_EQ(attr_at(shown, 2, c), 0x3E) << c;
  }
  // The cells just right of the window and just below it keep the screen's 0x07, which fixes its
  // size at 3 by 4.
  EXPECT_EQ(attr_at(shown, 1, 4), 0x07);
  EXPECT_EQ(attr_at(shown, 3, 0), 0x07);
}

TEST(PopupMenu, WindowBeneathComesBackAndAnEmptyListFails) {
  Rig rig;
  rig.console.make_window({1, 0x34, 0, "", 1, 0, 23, 80});
  rig.console.write("text under the menu");
  // A copy taken before the menu opens, so that the whole screen can be compared after it closes.
  const ScreenGrid before = rig.grid();
  EXPECT_EQ(run_popup(rig, five_items(), 1, keys::kEnter), 1);
  EXPECT_EQ(rig.grid(), before);
  EXPECT_EQ(rig.console.current_window(), 1);

  // An empty list gives no value rather than 0, which keeps it apart from Esc.
  EXPECT_EQ(popup_menu(rig.console, 3, 5, 0x71, 0x71, {}, "", 1), std::nullopt);
  EXPECT_EQ(pick_node(rig.console, 3, 5, 19, 0x71, 0x71, {}, "", 1), std::nullopt);
  EXPECT_EQ(rig.console.window_count(), 1);
  EXPECT_EQ(rig.terminal.presents(), 1);  // no key was read for the empty lists
}

TEST(WidgetGeometry, SizeFromTheItemsAndTitleAndPlacementNearTheEdges) {
  const std::vector<std::string> items = {"abc", "abcdef", "ab"};
  struct Case {
    // The number of rows is given apart from the items, since a picker can show fewer rows than it
    // has items.
    int row, col, rows;
    std::uint8_t frame;
    std::string title;
    WidgetPlacement expected;  // row, col, height, width, item width
    const char* what;
  };
  // Item width is the larger of the longest text and title + 4: nine letters give 13, or 15 with
  // the frame. The position changes only when the widget would not fit: at height 5, row 20 stands
  // and row 22 becomes 25 - 5 = 20. Without a frame, column 79 becomes 80 - 6 = 74.
  const Case cases[] = {
      {3, 5, 3, 0x71, "", {3, 5, 5, 8, 6}, "longest item"},
      {3, 5, 3, 0x71, "ЗАГОЛОВОК"_cp, {3, 5, 5, 15, 13}, "title + 4"},
      {3, 5, 3, 0, "", {3, 5, 3, 6, 6}, "no frame: N rows by W0"},
      {3, 5, 3, 0, "ab", {3, 5, 3, 6, 6}, "title + 4 equal to the longest"},
      {19, 5, 3, 0x71, "", {19, 5, 5, 8, 6}, "row just above 25 - H"},
      {20, 5, 3, 0x71, "", {20, 5, 5, 8, 6}, "row at 25 - H"},
      {22, 5, 3, 0x71, "", {20, 5, 5, 8, 6}, "row below 25 - H"},
      {24, 71, 3, 0x71, "", {20, 71, 5, 8, 6}, "column just above 80 - W"},
      {24, 72, 3, 0x71, "", {20, 72, 5, 8, 6}, "column at 80 - W"},
      {24, 79, 3, 0, "", {22, 74, 3, 6, 6}, "bottom right corner without a frame"},
  };
  for (const auto& c : cases) {
    WidgetPlacement p = place_widget(c.row, c.col, c.rows, c.frame, items, c.title);
    EXPECT_EQ(std::tie(p.row, p.col, p.height, p.width, p.item_width),
              std::tie(c.expected.row, c.expected.col, c.expected.height, c.expected.width,
                       c.expected.item_width))
        << c.what;
  }
}

TEST(WidgetGeometry, ListsWiderOrLongerThanTheScreenAreCutToFit) {
  const std::vector<std::string> wide = {std::string(120, 'w'), "x"};
  // The width stops at 80 columns; the frame takes 2 of them and leaves 78 for text, and the
  // column has to become 0.
  WidgetPlacement p = place_widget(5, 40, 2, 0x70, wide, "");
  EXPECT_EQ(std::tie(p.row, p.col, p.height, p.width, p.item_width),
            std::make_tuple(5, 0, 4, 80, 78));
  p = place_widget(5, 40, 2, 0, wide, "");
  EXPECT_EQ(std::tie(p.col, p.width, p.item_width), std::make_tuple(0, 80, 80));
  // Forty rows and a frame would need 42 lines, so the height is cut to 25 and only row 0 is left
  // to start from.
  p = place_widget(5, 40, 40, 0x70, {"a"}, "");
  EXPECT_EQ(std::tie(p.row, p.height), std::make_tuple(0, 25));

  // Drawn: the window fits and the item is cut at its edge.
  Rig rig;
  rig.terminal.record_frames(true);
  rig.terminal.push(keys::kDown + keys::kEnter);
  // Up to 19 rows are allowed, but two items need a window of only 4 rows, which may stay at row
  // 5. A window of 21 rows would have moved to row 4.
  EXPECT_EQ(pick_node(rig.console, 5, 40, 19, 0x70, 0x70, wide, "", 1), 2);
  const ScreenGrid& shown = rig.terminal.frames().front();
  EXPECT_EQ(test::row_text(shown, 5), "╔" + repeat("═", 78) + "╗");
  EXPECT_EQ(test::row_text(shown, 6), "║" + std::string(78, 'w') + "║");
  EXPECT_EQ(test::row_text(shown, 7), "║" + pad("x", 78) + "║");

  // A pop-up menu with more items than the screen has rows still fits.
  Rig tall;
  tall.terminal.push(keys::kEnd + keys::kEnter);
  // The result is not compared; the point is that opening, jumping to the end and choosing throw
  // nothing.
  EXPECT_NO_THROW(popup_menu(tall.console, 3, 5, 0x71, 0x71, numbered("пункт", 40), "", 1));
}

TEST(WidgetGeometry, HighlightSwapsColoursKeepsBrightDropsBlink) {
  // The low three bits of text and background change places, bit 3 stays with the text and bit 7
  // is cleared. 0x1E has background 1 and text 6 + 8, which gives background 6 and text 1 + 8, so
  // 0x69.
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {
      {0x71, 0x17}, {0x17, 0x71}, {0x3E, 0x6B}, {0x70, 0x07}, {0x07, 0x70},
      {0x1E, 0x69}, {0xF4, 0x47}, {0x8F, 0x78}, {0x00, 0x00}, {0xFF, 0x7F},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(reverse_attribute(in), out) << int(in);
}

// The first visible item is on row 3, from column 11. The title sets the item width to 5 + 4 = 9,
// more than the 8 characters of item 100, so the box is equally wide for the counts used below.
std::optional<int> run_picker(Rig& rig, int count, int max_visible, int first,
                              const std::string& script) {
  rig.terminal.push(script);
  return pick_node(rig.console, 2, 10, max_visible, 0x70, 0x70, numbered("Узел", count), "ВЫБОР"_cp,
                   first);
}

TEST(PickNode, EndShowsTheLastItemsWithTheLastHighlighted) {
  Rig rig;
  rig.terminal.record_frames(true);
  EXPECT_EQ(run_picker(rig, 30, 19, 1, keys::kEnd + keys::kEnter), 30);
  // End is two bytes and Enter one, hence three frames.
  ASSERT_EQ(rig.terminal.frames().size(), 3u);
  const ScreenGrid& first = rig.terminal.frames()[0];
  EXPECT_EQ(test::row_text(first, 2), pad("          ╔══ВЫБОР══╗"));
  EXPECT_EQ(test::row_text(first, 3), pad("          ║Узел 1   ║"));
  EXPECT_EQ(test::row_text(first, 21), pad("          ║Узел 19  ║"));
  EXPECT_EQ(test::row_text(first, 22), pad("          ╚═════════╝"));
  EXPECT_EQ(attr_at(first, 3, 11), 0x07);
  EXPECT_EQ(attr_at(first, 3, 19), 0x07);
  EXPECT_EQ(attr_at(first, 4, 11), 0x70);
  EXPECT_EQ(attr_at(first, 2, 10), 0x70);

  // With 30 items and 19 rows the last page starts at item 30 - 19 + 1 = 12.
  const ScreenGrid& after_end = rig.terminal.frames()[2];
  EXPECT_EQ(test::row_text(after_end, 3), pad("          ║Узел 12  ║"));
  EXPECT_EQ(test::row_text(after_end, 21), pad("          ║Узел 30  ║"));
  EXPECT_EQ(attr_at(after_end, 21, 11), 0x07);
  EXPECT_EQ(attr_at(after_end, 3, 11), 0x70);
  EXPECT_EQ(rig.terminal.cursor().row, 21);
  EXPECT_EQ(rig.console.window_count(), 0);
}

TEST(PickNode, PageDownTwiceInAHundredItems) {
  Rig rig;
  rig.terminal.record_frames(true);
  // The first PgDn only goes to the bottom row; the second makes that item the top row. Each moves
  // 18 items: 1, 19, 37.
  EXPECT_EQ(run_picker(rig, 100, 19, 1, keys::kPgDn + keys::kPgDn + keys::kEnter), 37);
  ASSERT_EQ(rig.terminal.frames().size(), 5u);
  const ScreenGrid& once = rig.terminal.frames()[2];
  EXPECT_EQ(test::row_text(once, 3), pad("          ║Узел 1   ║"));
  EXPECT_EQ(test::row_text(once, 21), pad("          ║Узел 19  ║"));
  EXPECT_EQ(attr_at(once, 21, 11), 0x07);
  const ScreenGrid& twice = rig.terminal.frames()[4];
  EXPECT_EQ(test::row_text(twice, 3), pad("          ║Узел 19  ║"));
  EXPECT_EQ(test::row_text(twice, 21), pad("          ║Узел 37  ║"));
  EXPECT_EQ(attr_at(twice, 21, 11), 0x07);
  EXPECT_EQ(attr_at(twice, 20, 11), 0x70);
}

TEST(PickNode, MovesAndChoices) {
  using namespace keys;
  struct Case {
    int count, visible, first;
    std::string script;
    int result;
    const char* what;
  };
  // Nineteen downs lead from item 1 to item 20, one more than the 19 visible rows, so the list has
  // to scroll.
  const std::string d19 = repeat(kDown, 19);
  // Two PgDn stand on 37, one PgUp then gives 19 and another gives 1. Six PgDn would reach 1 + 6 *
  // 18 = 109 and stop at 100. The scripts for function keys and capital letters have no Enter, so
  // that key itself must choose.
  const Case cases[] = {
      {30, 19, 1, kDown + kDown + kDown + kPgUp + kEnter, 1,
       "pgup near the top stops at the first"},
      {100, 19, 1, kPgDn + kPgDn + kPgUp + kEnter, 19,
       "pgup on the bottom row goes to the top row"},
      {100, 19, 1, kPgDn + kPgDn + kPgUp + kPgUp + kEnter, 1, "a second pgup reaches the first"},
      {100, 19, 1, kPgDn + kPgDn + kPgDn + kPgDn + kPgDn + kPgDn + kEnter, 100,
       "pgdn stops at the last"},
      {30, 19, 1, d19 + kEnter, 20, "down past the bottom row scrolls by one"},
      {30, 19, 1, d19 + kUp + kEnter, 19, "up on a scrolled list"},
      {30, 19, 1, kUp + kEnter, 1, "up on the first"},
      {30, 19, 1, kEnd + kDown + kEnter, 30, "down on the last"},
      {30, 19, 1, kEnd + kHome + kEnter, 1, "home"},
      {30, 19, 25, kEnter, 25, "first choice beyond the visible rows"},
      {30, 19, 0, kEnter, 1, "first choice 0"},
      {30, 19, 31, kEnter, 30, "first choice above N"},
      {5, 19, 1, kEnd + kEnter, 5, "fewer items than rows"},
      {5, 19, 1, kDown + f(1), 2, "F1 chooses"},
      {5, 19, 1, kDown + f(2), 2, "F2 chooses"},
      {5, 19, 1, kDown + f(10), 2, "F10 chooses"},
      {5, 19, 1, kDown + "E", 2, "E chooses"},
      {5, 19, 1, kDown + "L", 2, "L chooses"},
      {5, 19, 1, kDown + "D", 2, "D chooses"},
      {5, 19, 1, kDown + "S", 2, "S chooses"},
      {5, 19, 1, kDown + "U", 2, "U chooses"},
      {5, 19, 1, kDown + "e" + "Е"_cp + "x" + kCtrlC + f(3) + kTab + kEnter, 2,
       "other keys do nothing"},
      {5, 19, 3, kEsc, 0, "esc"},
      {30, 0, 1, kDown + kEnter, 2, "no visible rows asked: one is shown"},
  };
  for (const auto& c : cases) {
    Rig rig;
    EXPECT_EQ(run_picker(rig, c.count, c.visible, c.first, c.script), c.result) << c.what;
    EXPECT_EQ(rig.terminal.keys_left(), 0u) << c.what;
  }
}

TEST(PickNode, NormalizeRules) {
  struct Case {
    // The candidate is a row counted from top and may lie outside the window; top + candidate is
    // the item meant, counted from 0.
    int top, candidate;
    PickerView view;
  };
  const int n = 100, v = 19;
  // The wanted item is kept and the window shifts just enough to show it: 10 + 22 = 32 becomes top
  // 14, row 18. 85 + 19 = 104 is past the last item, 99, so the view becomes 81 + 18.
  const Case cases[] = {
      {0, 0, {0, 0}},     {5, 18, {5, 18}},    // inside the rows
      {81, 19, {81, 18}}, {85, 19, {81, 18}},  // beyond the end
      {3, -5, {0, 0}},                         // before the start
      {10, -4, {6, 0}},                        // above the top row
      {10, 22, {14, 18}},                      // below the bottom row
  };
  for (const auto& c : cases)
    EXPECT_EQ(normalize_picker(c.top, c.candidate, n, v), c.view) << c.top << " " << c.candidate;
}

TEST(PickNode, WithoutAFrameTheWindowIsTheRowsOnly) {
  Rig rig;
  rig.terminal.record_frames(true);
  rig.terminal.push(keys::kEnter);
  // Three rows of four items, each 0 + 4 columns wide, are pulled from the corner to row 25 - 3 =
  // 22 and column 80 - 4 = 76.
  EXPECT_EQ(pick_node(rig.console, 24, 79, 3, 0x70, 0, {"a"_cp, "bb"_cp, "c"_cp, "d"_cp}, "", 1),
            1);
  const ScreenGrid& shown = rig.terminal.frames().front();
  EXPECT_EQ(test::row_text(shown, 21), pad(""));
  EXPECT_EQ(test::row_text(shown, 22), pad(std::string(76, ' ') + "a   "));
  EXPECT_EQ(test::row_text(shown, 24), pad(std::string(76, ' ') + "c   "));
  // This cell and the one to its left share a colour for different reasons: here it is 0x70
  // reversed by the highlight, there it is bare screen.
  EXPECT_EQ(attr_at(shown, 22, 76), 0x07);
  EXPECT_EQ(attr_at(shown, 22, 75), 0x07);
  EXPECT_EQ(attr_at(shown, 23, 79), 0x70);
}

}  // namespace
}  // namespace vur
