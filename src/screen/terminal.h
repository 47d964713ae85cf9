// What a terminal backend does: show the composed grid and supply DOS key bytes.
#pragma once

#include <cstdint>

#include "screen/screen_grid.h"

namespace vur {

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the grid; a backend sends only the cells that changed since the last call.
  virtual void present(const ScreenGrid& grid, CursorPos cursor) = 0;
  // One key byte: a character code, or 0 followed (on the next call) by a scan code. Blocks.
  virtual std::uint8_t read_key_byte() = 0;
  // Hands the terminal to another program (an external command) and takes it back.
  virtual void suspend() = 0;
  virtual void resume() = 0;
};

}  // namespace vur
