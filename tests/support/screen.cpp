/*
 * Turns screen cells into UTF-8 text for comparison with expected rows, going through the CP866
 * glyph of each character code.
 */
#include "support/screen.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/cp866.h"

namespace vur::test {

std::string cells_text(const ScreenGrid& grid, int row, int col, int length) {
  std::string out;
  // A range running past the right edge is cut there, so the result may be shorter than length.
  for (int c = col; c < col + length && c < kScreenCols; ++c)
    cp866::append_utf8(out, cp866::glyph(grid.at(row, c).ch));
  return out;
}

std::string row_text(const ScreenGrid& grid, int row) {
  return cells_text(grid, row, 0, 80);
}

std::uint8_t attr_at(const ScreenGrid& grid, int row, int col) {
  return grid.at(row, col).attr;
}

std::string screen_dump(const ScreenGrid& grid) {
  std::string out;
  for (int r = 0; r < kScreenRows; ++r) out += row_text(grid, r) + "|\n";
  return out;
}

std::string pad(const std::string& utf8, int width) {
  std::string out;
  int n = 0;
  std::size_t i = 0;
  while (i < utf8.size() && n < width) {
    // Copies whole characters, counting characters rather than bytes: a two-letter Cyrillic text
    // of four bytes padded to 5 gets three blanks.
    std::size_t start = i;
    cp866::decode_utf8(utf8, i);
    out.append(utf8, start, i - start);
    ++n;
  }
  out.append(static_cast<std::size_t>(width - n), ' ');
  return out;
}

}  // namespace vur::test
