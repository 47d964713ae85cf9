// The real terminal: ncursesw, raw keyboard, CP866 glyphs, PC colours.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/terminal.h"

namespace vur {

class CursesTerminal : public Terminal {
 public:
  CursesTerminal();
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void present(const ScreenGrid& grid, CursorPos cursor) override;
  std::uint8_t read_key_byte() override;
  void suspend() override;
  void resume() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vur
