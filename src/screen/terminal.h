// What a terminal backend does: show the composed grid and supply DOS key bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "screen/screen_grid.h"

namespace vur {

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the grid; a backend sends only the cells that changed since the last call.
  virtual void present(const ScreenGrid& grid, CursorPos cursor) = 0;
  // One key byte: a character code, or 0 followed (on the next call) by a scan code. Blocks.
  virtual std::uint8_t read_key_byte() = 0;
  // A key byte when one is waiting, none otherwise; never blocks. For a long piece of work that
  // looks for ESC now and then. Throws as read_key_byte does once the terminal is gone.
  virtual std::optional<std::uint8_t> poll_key_byte() = 0;
  // Throws as read_key_byte does once the terminal is gone or the program was told to stop, and
  // does nothing otherwise. Cheap enough to be called a few times a second during long work.
  virtual void check_closed() = 0;
  // Hands the terminal to another program (an external command) and takes it back.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // A backend that can end the run at a screen of its own (the notice of a terminal too small
  // for the screen) asks this first whether rules would be lost. Until it is set nothing is.
  virtual void set_unsaved_rules_check(std::function<bool()> check) { (void)check; }
};

}  // namespace vur
