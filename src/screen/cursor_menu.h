// The small pop-up menus opened beside the cursor of the current window: the answer, formula
// and result menus of a consultation and the yes/no prompts of the rule entry.
#pragma once

#include <string>
#include <vector>

#include "screen/console.h"

namespace vur {

// Opens a pop-up menu (yellow on cyan, empty title, item 1 preselected) `rows_below` lines under
// the cursor of the current window and three columns to its right. The status line is the current
// window while the menu is open; afterwards the bottom hint line comes to the front and the window
// the caller had is current again. The 1-based choice, 0 for ESC.
int menu_beside_cursor(Console& console, int rows_below, const std::vector<std::string>& items);

}  // namespace vur
