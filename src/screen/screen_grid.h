// The virtual 80x25 text screen: a CP866 byte and a PC attribute per cell.
#pragma once

#include <array>
#include <cstdint>

namespace vur {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;  // PC attribute: high nibble background, low nibble foreground
  bool operator==(const Cell&) const = default;
};

struct ScreenGrid {
  std::array<Cell, kScreenRows * kScreenCols> cells{};
  Cell& at(int row, int col) { return cells[row * kScreenCols + col]; }
  const Cell& at(int row, int col) const { return cells[row * kScreenCols + col]; }
  bool operator==(const ScreenGrid&) const = default;
};

struct CursorPos {
  int row = 0;
  int col = 0;
  bool visible = true;
};

}  // namespace vur
