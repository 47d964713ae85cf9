/*
 * Places a popup menu relative to the current window's cursor and shuffles the window selection
 * around that call.
 */
#include "screen/cursor_menu.h"

#include "screen/layout.h"
#include "screen/widgets.h"

namespace vur {

int menu_beside_cursor(Console& console, int rows_below, const std::vector<std::string>& items) {
  constexpr std::uint8_t kMenuAttr = 0x3E;
  const int caller = console.current_window();
  const auto [cursor_row, cursor_col] = console.get_cursor();
  // Cursor and geometry describe whichever window is current, so both are read before the status
  // window is selected.
  const WindowGeometry g = console.window_geometry();
  const int row = g.text_row + cursor_row + rows_below;
  const int col = g.text_col + cursor_col + 3;
  console.select_window(win::status);
  const int choice = popup_menu(console, row, col, kMenuAttr, kMenuAttr, items, "", 1).value_or(0);
  console.select_window(win::prompt_status);
  console.select_window(caller);
  return choice;
}

}  // namespace vur
