/*
 * Lets the user choose from a list in a window that is fitted to the screen. Both widgets open
 * their window, read keys in a loop with the current row highlighted, remove the window and return
 * a 1-based position. The menu shows the items that fit and also takes a typed letter; the picker
 * scrolls through the whole list, with normalize_picker turning a wanted row into a valid view.
 */
#include "screen/widgets.h"

#include <algorithm>

#include "screen/keys.h"
#include "screen/layout.h"

namespace vur {

std::optional<int> find_item_by_letter(std::uint8_t ch, const std::vector<std::string>& items) {
  // A blank is no letter: items that begin with blanks (the yes/no pop-up) are chosen by the
  // arrows and ENTER only, never by a stray space.
  if (ch == ' ') return std::nullopt;
  // Only Latin letters change case; any other byte is compared as it stands in both passes.
  std::uint8_t upper = (ch >= 'a' && ch <= 'z') ? ch - 32 : ch;
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (char c : items[i]) {
      auto b = static_cast<std::uint8_t>(c);
      if (b >= 'A' && b <= 'Z') {
        if (b == upper) return static_cast<int>(i);
        // Only the first capital of an item counts: "Save As" answers to S, not to A. When several
        // items share a capital, the earliest wins.
        break;
      }
    }
  }
  // Reached only when no capital matched, so a capital further down the list goes before a first
  // character further up. This pass also finds items that begin with a digit.
  std::uint8_t lower = (ch >= 'A' && ch <= 'Z') ? ch + 32 : ch;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!items[i].empty() && static_cast<std::uint8_t>(items[i][0]) == lower)
      return static_cast<int>(i);
  return std::nullopt;
}

WidgetPlacement place_widget(int row, int col, int rows, std::uint8_t frame_attr,
                             const std::vector<std::string>& items, const std::string& title) {
  int longest = 0;
  for (const auto& item : items) longest = std::max(longest, static_cast<int>(item.size()));
  // A frame attribute of 0 means no frame; otherwise the frame takes one cell on each side.
  const int border = frame_attr != 0 ? 2 : 0;
  // A title claims four columns beyond its own length: items of 5 characters under a title of 10
  // give a width of 14.
  int w0 = std::max(longest, static_cast<int>(title.size()) + 4);
  w0 = std::min(w0, kScreenCols - border);
  rows = std::min(rows, kScreenRows - border);
  WidgetPlacement p{};
  p.item_width = w0;
  p.height = rows + border;
  p.width = w0 + border;
  // A window that would reach past the screen's edge is moved back until it just fits. The later
  // max with 0 catches a negative row or column from the caller.
  p.row = row < kScreenRows - p.height ? row : kScreenRows - p.height;
  p.col = col < kScreenCols - p.width ? col : kScreenCols - p.width;
  p.row = std::max(p.row, 0);
  p.col = std::max(p.col, 0);
  return p;
}

namespace {

void open_widget_window(Console& console, int number, const WidgetPlacement& p,
                        std::uint8_t screen_attr, std::uint8_t frame_attr, const std::string& title,
                        const FrameChars& frame) {
  console.make_window(
      WindowSpec{number, screen_attr, frame_attr, title, p.row, p.col, p.height, p.width, frame});
}

// Highlights the row, reads a key and takes the highlight away again.
Key read_key_on_row(Console& console, int row, int width, std::uint8_t screen_attr) {
  console.set_field_attribute(row, 0, width, reverse_attribute(screen_attr));
  console.set_cursor(row, 0);
  Key key = read_key(console);
  // Restored before the caller acts on the key, so moving to another row never leaves two rows
  // highlighted.
  console.set_field_attribute(row, 0, width, screen_attr);
  return key;
}

}  // namespace

std::optional<int> popup_menu(Console& console, int row, int col, std::uint8_t screen_attr,
                              std::uint8_t frame_attr, const std::vector<std::string>& items,
                              const std::string& title, int first_choice) {
  const int n = static_cast<int>(items.size());
  if (n == 0) return std::nullopt;
  WidgetPlacement p = place_widget(row, col, n, frame_attr, items, title);
  open_widget_window(console, win::menu, p, screen_attr, frame_attr, title, kSingleFrame);
  // Taken back from the window's height, because place_widget may have cut the rows. Items beyond
  // this number are neither drawn nor reachable.
  const int visible = p.height - (frame_attr != 0 ? 2 : 0);
  for (int i = 0; i < std::min(n, visible); ++i) console.write_field(i, 0, p.item_width, items[i]);

  // first_choice counts from 1; a value outside the visible rows goes to the nearest one.
  int current = std::clamp(first_choice - 1, 0, std::min(n, visible) - 1);
  int result = 0;
  for (;;) {
    Key key = read_key_on_row(console, current, p.item_width, screen_attr);
    if (key.is(KeyKind::esc)) break;
    if (key.is_fkey(10) || key.is(KeyKind::cr)) {
      result = current + 1;
      break;
    }
    if (key.is(KeyKind::chr)) {
      // A letter chooses at once, without ENTER. One that matches nothing, or an item below the
      // visible rows, is ignored.
      if (auto pos = find_item_by_letter(key.ch, items); pos && *pos < visible) {
        result = *pos + 1;
        break;
      }
      continue;
    }
    switch (key.kind) {
      case KeyKind::up:
        if (current > 0) --current;
        break;
      case KeyKind::down:
        if (current + 1 < std::min(n, visible)) ++current;
        break;
      case KeyKind::end:
      case KeyKind::pgdn:
        current = std::min(n, visible) - 1;
        break;
      case KeyKind::home:
      case KeyKind::pgup:
        current = 0;
        break;
      default:
        break;
    }
  }
  console.remove_window();
  return result;
}

// candidate is a row relative to top and may lie outside the window; count must not be less than
// visible, or the last page would get a negative top. With 20 items, 5 rows and top 3, candidate 5
// scrolls to top 4, row 4; candidate -1 to top 2, row 0; candidate 17 is past the end and gives
// the last page, top 15, row 4.
PickerView normalize_picker(int top, int candidate, int count, int visible) {
  if (candidate >= 0 && candidate < visible) return {top, candidate};
  if (top + candidate >= count) return {count - visible, visible - 1};
  if (top + candidate < 0) return {0, 0};
  if (candidate < 0) return {top + candidate, 0};
  return {top + candidate - visible + 1, visible - 1};
}

std::optional<int> pick_node(Console& console, int row, int col, int max_visible,
                             std::uint8_t screen_attr, std::uint8_t frame_attr,
                             const std::vector<std::string>& items, const std::string& title,
                             int first_choice) {
  const int n = static_cast<int>(items.size());
  if (n == 0) return std::nullopt;
  int v = std::max(1, std::min(n, max_visible));
  WidgetPlacement p = place_widget(row, col, v, frame_attr, items, title);
  v = p.height - (frame_attr != 0 ? 2 : 0);
  open_widget_window(console, win::picker, p, screen_attr, frame_attr, title, kDoubleFrame);

  // Starting from top 0 brings the first choice into view: choice 7 of 20 with 5 rows gives top 2,
  // row 4. A choice of 0 gives the first item.
  PickerView view = normalize_picker(0, first_choice - 1, n, v);
  // No view has top -1, so the first pass draws the items; later passes draw them again only after
  // scrolling.
  int shown_top = -1;
  int result = 0;
  for (;;) {
    if (view.top != shown_top) {
      for (int i = 0; i < v; ++i) console.write_field(i, 0, p.item_width, items[view.top + i]);
      shown_top = view.top;
    }
    Key key = read_key_on_row(console, view.row, p.item_width, screen_attr);
    if (key.is(KeyKind::esc)) break;
    if (key.is_fkey(10) || key.is_fkey(2) || key.is_fkey(1) || key.is(KeyKind::cr) ||
        key.is_char('E') || key.is_char('L') || key.is_char('D') || key.is_char('S') ||
        key.is_char('U')) {
      // The position is the same whichever of these keys ended the picker; the result does not
      // tell them apart.
      result = view.top + view.row + 1;
      break;
    }
    switch (key.kind) {
      case KeyKind::home:
        view = {0, 0};
        break;
      case KeyKind::end:
        view = {n - v, v - 1};
        break;
      case KeyKind::up:
        view = normalize_picker(view.top, view.row - 1, n, v);
        break;
      case KeyKind::down:
        view = normalize_picker(view.top, view.row + 1, n, v);
        break;
      case KeyKind::pgup:
        // With 5 rows, PgUp on row 4 only goes to row 0; on row 0 it scrolls up by 4, so the
        // former top item becomes the bottom one. PgDn mirrors this.
        view = normalize_picker(view.top, view.row - v + 1, n, v);
        break;
      case KeyKind::pgdn:
        view = normalize_picker(view.top, view.row + v - 1, n, v);
        break;
      default:
        break;
    }
  }
  console.remove_window();
  return result;
}

}  // namespace vur
