// Test helpers: a console over a scripted terminal, and the screen read back as UTF-8 rows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/kb/fact_store.h"
#include "screen/console.h"
#include "screen/context.h"
#include "screen/scripted_terminal.h"
#include "support/files.h"

namespace vur::test {

// The whole row (80 cells) as UTF-8, with the screen glyphs of the cells.
std::string row_text(const ScreenGrid& grid, int row);
// A part of a row as UTF-8.
std::string cells_text(const ScreenGrid& grid, int row, int col, int length);
std::uint8_t attr_at(const ScreenGrid& grid, int row, int col);
// The whole screen, one row per line: what a failing test prints.
std::string screen_dump(const ScreenGrid& grid);
// A UTF-8 text padded with blanks to the given number of characters (cut if longer).
std::string pad(const std::string& utf8, int width = 80);
// A console, a fact store and a context over a scripted terminal.
struct Rig {
  ScriptedTerminal terminal;
  Console console{terminal};
  FactStore store;
  Context ctx{console, store, {}};
  const ScreenGrid& grid() { return console.grid(); }
  std::string row(int r) { return row_text(console.grid(), r); }
};

}  // namespace vur::test
