/*
 * Converts between byte indexes and screen columns by walking a line from its start, because the
 * width of a TAB depends on the column where it begins. All three functions step by the same rule,
 * so the cursor and the drawn cells agree.
 */
#include "screen/text_columns.h"

namespace vur {

namespace {

std::size_t next_column(char ch, std::size_t column) {
  // A TAB at column 0 or 3 ends at 8, one at column 8 ends at 16.
  return ch == '\t' ? (column / kTabWidth + 1) * kTabWidth : column + 1;
}

}  // namespace

std::size_t column_of(std::string_view line, std::size_t byte) {
  std::size_t column = 0;
  for (std::size_t i = 0; i < byte && i < line.size(); ++i) column = next_column(line[i], column);
  return column;
}

std::size_t byte_at_column(std::string_view line, std::size_t column) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    std::size_t end = next_column(line[i], start);
    if (column < end) return i;
    start = end;
  }
  return line.size();
}

std::string visible_cells(std::string_view line, std::size_t left, std::size_t width) {
  std::string cells(width, ' ');
  const std::size_t right = left + width;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size() && start < right; ++i) {
    const char ch = line[i];
    const std::size_t end = next_column(ch, start);
    // A TAB needs no writing, its cells are blank already; a character left of the view only
    // advances the column.
    if (ch != '\t' && start >= left) cells[start - left] = ch;
    start = end;
  }
  return cells;
}

}  // namespace vur
