// Helpers for the rule-entry tests: the text areas of the entry windows on the screen, and a key
// script that knows which key byte comes next, so a test can look at the screen as it stood when
// a given key was read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp866.h"
#include "screen/scripted_terminal.h"
#include "support/screen.h"

namespace vur::test {

struct TextArea {
  int row, col, rows, cols;  // on the screen
};
inline constexpr TextArea kCollectionArea{2, 1, 9, 33};
inline constexpr TextArea kNodeArea{13, 1, 10, 33};
inline constexpr TextArea kRuleArea{2, 36, 13, 43};
inline constexpr TextArea kDefinitionArea{17, 36, 6, 43};
inline constexpr TextArea kNoticeArea{5, 8, 8, 52};

// Every text row of the area, as UTF-8 of exactly cols cells.
inline std::vector<std::string> area_rows(const ScreenGrid& grid, TextArea area) {
  std::vector<std::string> rows;
  for (int r = 0; r < area.rows; ++r)
    rows.push_back(cells_text(grid, area.row + r, area.col, area.cols));
  return rows;
}

// The rows an area should show: each text padded (or cut) to the width, missing rows blank.
inline std::vector<std::string> expect_rows(TextArea area, const std::vector<std::string>& texts) {
  std::vector<std::string> rows;
  for (int r = 0; r < area.rows; ++r)
    rows.push_back(pad(r < static_cast<int>(texts.size()) ? texts[r] : "", area.cols));
  return rows;
}

class DialogScript {
 public:
  explicit DialogScript(ScriptedTerminal& terminal) : terminal_(terminal) {}

  // A typed line ended by ENTER.
  DialogScript& line(std::string_view utf8) {
    terminal_.type_line(utf8);
    next_ += cp866::from_utf8(utf8).size() + 1;
    return *this;
  }
  // The yes/no pop-up: ENTER on the preselected Да; down and ENTER for Нет; ESC abandons it.
  DialogScript& yes() { return keys(keys::kEnter); }
  DialogScript& no() { return keys(keys::kDown + keys::kEnter); }
  DialogScript& esc() { return keys(keys::kEsc); }
  DialogScript& keys(std::string_view bytes) {
    terminal_.push(bytes);
    next_ += bytes.size();
    return *this;
  }

  // Index of the next key byte in the script. With frame recording on, frames()[mark()] is the
  // screen as it stands when that key is read.
  std::size_t mark() const { return next_; }

 private:
  ScriptedTerminal& terminal_;
  std::size_t next_ = 0;
};

}  // namespace vur::test
