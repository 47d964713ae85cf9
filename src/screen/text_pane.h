// The view of a text in the current window, shared by the viewer and the editor: the lines that
// fit, scrolled so that the cursor is always visible, and a key hint on the window's bottom row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"
#include "screen/keys.h"
#include "screen/text_lines.h"

namespace vur {

inline constexpr std::uint8_t kHintAttr = 0x30;

class TextPane {
 public:
  // Pre: lines is not empty and outlives the pane; it may change between calls as long as the
  // cursor is put back on a valid place (put_cursor) after each change.
  TextPane(Console& console, const std::vector<std::string>& lines);

  const TextPlace& cursor() const { return cursor_; }
  // The screen column of the cursor in its line (TABs expanded), from 0.
  std::size_t cursor_column() const;
  // "Стр 3/10 Кол 5 ": the cursor's line of the text's lines and its column, from 1. A text that
  // ends with a line end has as many lines as line ends.
  std::string position_text() const;
  // The cursor there (clamped to the text); its column is remembered for up and down moves.
  void put_cursor(TextPlace place);
  // The cursor there, and its line at the top of the view as far as the text allows.
  void open_at(TextPlace place);
  // Moves the cursor for arrows, Home/End, PgUp/PgDn and Ctrl-Home/Ctrl-End; false for any other
  // key.
  bool move(const Key& key);

  // Draws the visible rows and the hint row (hint on the left, status on the right) and puts the
  // window's cursor on the text cursor.
  void draw(std::string_view hint, std::string_view status);

 private:
  std::size_t line_count() const { return lines_.size(); }
  void go_to_line(std::size_t line);
  void follow_cursor();
  void draw_hint(std::string_view hint, std::string_view status);

  Console& console_;
  const std::vector<std::string>& lines_;
  std::size_t rows_ = 1;  // text rows shown
  std::size_t cols_ = 1;
  bool has_hint_ = false;
  TextPlace cursor_;
  std::size_t goal_column_ = 0;
  std::size_t top_ = 0;
  std::size_t left_ = 0;
};

}  // namespace vur
