// The pop-up menu and the scrolling picker: every choice from a list goes through one of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen/attributes.h"
#include "screen/console.h"

namespace vur {

// 0-based position of the item chosen by a typed letter: the first Latin capital of an item
// matched against the letter in upper case, else the first character of an item against the
// letter in lower case. None when nothing matches, and always for a blank.
std::optional<int> find_item_by_letter(std::uint8_t ch, const std::vector<std::string>& items);

struct WidgetPlacement {
  int row, col, height, width, item_width;
};
// Size and place of a widget window with `rows` visible items. Items wider than the screen
// allows are cut so that the window always fits.
WidgetPlacement place_widget(int row, int col, int rows, std::uint8_t frame_attr,
                             const std::vector<std::string>& items, const std::string& title);

// The 1-based position of the chosen item, 0 for ESC; none for an empty list.
std::optional<int> popup_menu(Console& console, int row, int col, std::uint8_t screen_attr,
                              std::uint8_t frame_attr, const std::vector<std::string>& items,
                              const std::string& title, int first_choice);

// The scrolling picker: at most max_visible rows are shown. Result as for popup_menu.
std::optional<int> pick_node(Console& console, int row, int col, int max_visible,
                             std::uint8_t screen_attr, std::uint8_t frame_attr,
                             const std::vector<std::string>& items, const std::string& title,
                             int first_choice);

// The visible part of a picker list: item `top` on row 0, item top + row highlighted.
struct PickerView {
  int top = 0;
  int row = 0;
  bool operator==(const PickerView&) const = default;
};
PickerView normalize_picker(int top, int candidate, int count, int visible);

}  // namespace vur
