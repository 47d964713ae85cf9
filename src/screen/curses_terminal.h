// The real terminal: ncursesw, raw keyboard, CP866 glyphs, PC colours.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "screen/terminal.h"
#include "screen/terminal_closed.h"

namespace vur {

class CursesTerminal : public Terminal {
 public:
  // Takes over the terminal of stdin/stdout. Throws std::runtime_error when the terminal type
  // cannot be used.
  CursesTerminal();
  // Gives the terminal back as it was found.
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void present(const ScreenGrid& grid, CursorPos cursor) override;
  // Throws TerminalClosed once SIGTERM, SIGHUP or SIGINT has arrived or the terminal is gone.
  std::uint8_t read_key_byte() override;
  std::optional<std::uint8_t> poll_key_byte() override;
  // Throws TerminalClosed as read_key_byte does.
  void check_closed() override;
  void suspend() override;
  void resume() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vur
