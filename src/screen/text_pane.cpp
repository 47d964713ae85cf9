/*
 * Keeps a cursor in borrowed lines and a scrolled view around it. Keys move the cursor, and page
 * keys the top row as well; draw then scrolls as far as the cursor requires before it writes the
 * rows, the hint and the window's cursor. Sideways moves and jumps set the goal column, while up,
 * down and page moves only read it.
 */
#include "screen/text_pane.h"

#include <algorithm>

#include "platform/cp866.h"
#include "screen/text_columns.h"

namespace vur {

TextPane::TextPane(Console& console, const std::vector<std::string>& lines)
    : console_(console), lines_(lines) {
  const WindowGeometry g = console.window_geometry();
  // The hint gets a row only when one is left for text. Both sizes are at least 1, since with 0
  // rows follow_cursor would put the top below the cursor.
  has_hint_ = g.text_rows >= 2;
  rows_ = static_cast<std::size_t>(std::max(1, has_hint_ ? g.text_rows - 1 : g.text_rows));
  cols_ = static_cast<std::size_t>(std::max(1, g.text_cols));
}

std::size_t TextPane::cursor_column() const {
  return column_of(lines_[cursor_.line], cursor_.byte);
}

std::string TextPane::position_text() const {
  // A line end closes its line: the empty line after the last one is no line of the text until
  // the cursor stands on it, where typing starts one.
  const bool ends_with_line_end = line_count() > 1 && lines_.back().empty();
  // "a\r\n" splits into two lines: the count is 1/1 with the cursor on the first and 2/2 once it
  // stands on the empty second.
  const std::size_t lines = std::max(line_count() - (ends_with_line_end ? 1 : 0), cursor_.line + 1);
  return "Стр "_cp + std::to_string(cursor_.line + 1) + "/" + std::to_string(lines) + " Кол "_cp +
         std::to_string(cursor_column() + 1) + " ";
}

void TextPane::put_cursor(TextPlace place) {
  // Relies on there being at least one line, as the unsigned subtraction would wrap round
  // otherwise. The byte may equal the line's size, the place after its last character.
  cursor_.line = std::min(place.line, line_count() - 1);
  cursor_.byte = std::min(place.byte, lines_[cursor_.line].size());
  goal_column_ = cursor_column();
}

void TextPane::open_at(TextPlace place) {
  put_cursor(place);
  const std::size_t last_top = line_count() > rows_ ? line_count() - rows_ : 0;
  top_ = std::min(cursor_.line, last_top);
  left_ = 0;
  follow_cursor();
}

void TextPane::go_to_line(std::size_t line) {
  // goal_column_ stays as it was: from column 20 over a line of 5 characters to a long line, the
  // cursor comes back to column 20. The line must exist; move checks or clamps it first.
  cursor_.line = line;
  cursor_.byte = byte_at_column(lines_[line], goal_column_);
}

bool TextPane::move(const Key& key) {
  const std::size_t last = line_count() - 1;
  const std::size_t size = lines_[cursor_.line].size();
  switch (key.kind) {
    case KeyKind::left:
      if (cursor_.byte > 0)
        put_cursor({cursor_.line, cursor_.byte - 1});
      else if (cursor_.line > 0)
        put_cursor({cursor_.line - 1, lines_[cursor_.line - 1].size()});
      break;
    case KeyKind::right:
      if (cursor_.byte < size)
        put_cursor({cursor_.line, cursor_.byte + 1});
      else if (cursor_.line < last)
        put_cursor({cursor_.line + 1, 0});
      break;
    case KeyKind::up:
      if (cursor_.line > 0) go_to_line(cursor_.line - 1);
      break;
    case KeyKind::down:
      if (cursor_.line < last) go_to_line(cursor_.line + 1);
      break;
    case KeyKind::home:
      put_cursor({cursor_.line, 0});
      break;
    case KeyKind::end:
      put_cursor({cursor_.line, size});
      break;
    case KeyKind::ctrlhome:
      put_cursor({0, 0});
      break;
    case KeyKind::ctrlend:
      put_cursor({last, lines_[last].size()});
      break;
    case KeyKind::pgup:
      // The view and the cursor go up by a page together, so the cursor keeps its row.
      top_ = top_ > rows_ ? top_ - rows_ : 0;
      go_to_line(cursor_.line > rows_ ? cursor_.line - rows_ : 0);
      break;
    case KeyKind::pgdn: {
      const std::size_t last_top = line_count() > rows_ ? line_count() - rows_ : 0;
      // The top stops at the last full page while the cursor can go on to the last line, so near
      // the end the cursor may change its row.
      top_ = std::min(top_ + rows_, last_top);
      go_to_line(std::min(cursor_.line + rows_, last));
      break;
    }
    default:
      return false;
  }
  return true;
}

void TextPane::follow_cursor() {
  if (cursor_.line < top_) top_ = cursor_.line;
  if (cursor_.line >= top_ + rows_) top_ = cursor_.line - rows_ + 1;
  const std::size_t column = cursor_column();
  if (column < left_) left_ = column;
  if (column >= left_ + cols_) left_ = column - cols_ + 1;
}

void TextPane::draw(std::string_view hint, std::string_view status) {
  // Comes first because the unsigned differences given to set_cursor below need the cursor inside
  // the view.
  follow_cursor();
  const int width = static_cast<int>(cols_);
  for (std::size_t r = 0; r < rows_; ++r) {
    const std::size_t line = top_ + r;
    const std::string cells =
        line < line_count() ? visible_cells(lines_[line], left_, cols_) : std::string();
    console_.write_field(static_cast<int>(r), 0, width, cells);
  }
  if (has_hint_) draw_hint(hint, status);
  console_.set_cursor(static_cast<int>(cursor_.line - top_),
                      static_cast<int>(cursor_column() - left_));
}

void TextPane::draw_hint(std::string_view hint, std::string_view status) {
  std::string row(cols_, ' ');
  row.replace(0, std::min(hint.size(), cols_), hint.substr(0, cols_));
  // A status that does not fit with one blank after the hint is left out whole: 80 columns and a
  // hint of 40 leave room for 39 characters.
  if (hint.size() + 1 + status.size() <= cols_)
    row.replace(cols_ - status.size(), status.size(), status);
  const int r = static_cast<int>(rows_);
  const int width = static_cast<int>(cols_);
  console_.write_field(r, 0, width, row);
  console_.set_field_attribute(r, 0, width, kHintAttr);
}

}  // namespace vur
