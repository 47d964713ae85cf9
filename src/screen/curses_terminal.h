// The real terminal: ncursesw, raw keyboard, CP866 glyphs, PC colours.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

#include "screen/terminal.h"

namespace vur {

// The terminal went away (SIGHUP, its input closed) or the program was told to stop (SIGTERM).
// Thrown by the key reading; deliberately not a PlatformError, so that no command catches it and
// the program ends through main.
class TerminalClosed : public std::runtime_error {
 public:
  explicit TerminalClosed(int signal_number)
      : std::runtime_error("the terminal was closed"), signal_number_(signal_number) {}
  // SIGHUP or SIGTERM; 0 when the input ended without a signal.
  int signal_number() const { return signal_number_; }

 private:
  int signal_number_;
};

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
  // Throws TerminalClosed once SIGTERM or SIGHUP has arrived or the terminal is gone.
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
