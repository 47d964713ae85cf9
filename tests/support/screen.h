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
// UTF-8 to CP866, for comparing store contents.
std::string cp(const std::string& utf8);
// The text repeated n times.
std::string repeat(const std::string& text, int n);
// The bytes of a file below tests/fixtures, e.g. fixture_bytes("kb/known_store.rul").
std::string fixture_bytes(const std::string& relative_path);

// A console, a fact store and a context over a scripted terminal.
struct Rig {
  ScriptedTerminal terminal;
  Console console{terminal};
  FactStore store;
  Context ctx{console, store, {}};
  const ScreenGrid& grid() { return console.grid(); }
  std::string row(int r) { return row_text(console.grid(), r); }
};

// A fresh temporary directory that becomes the current directory for the test's lifetime.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes bytes to a file in the directory.
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace vur::test
