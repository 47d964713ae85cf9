// The real terminal: ncursesw, raw keyboard, CP866 glyphs, PC colours.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "screen/terminal.h"
#include "screen/terminal_closed.h"

namespace vur {

// Why the terminal named by TERM cannot show the screen (UTF-8 lines for stderr, each ending in a
// line end), or none when it can: TERM unset or unknown to terminfo, or a terminal without cursor
// addressing (TERM=dumb). Looks at the terminal description only: nothing is sent to it.
std::optional<std::string> why_terminal_cannot_draw();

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
  // Asked when ESC is pressed at the notice of a terminal too small for the screen: ESC there
  // ends the run (TerminalClosed::left_by_user) at once, or after the user says to go on
  // without saving.
  void set_unsaved_rules_check(std::function<bool()> check) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vur
