#include "screen/curses_keys.h"

#include <curses.h>

#include <cstdint>

#include "platform/cp866.h"

namespace vur {

namespace {

std::string scan(int code) {
  return std::string(1, '\0') + static_cast<char>(code);
}

// F1-F10 are scan codes 59-68; ncurses numbers Shift-F1..F10 as F13..F22 and Ctrl-F1..F10 as
// F25..F34, whose DOS scan codes are 84-93 and 94-103.
int function_key_scan(int n) {
  if (n >= 1 && n <= 10) return 58 + n;
  if (n >= 13 && n <= 22) return 84 + (n - 13);
  if (n >= 25 && n <= 34) return 94 + (n - 25);
  return 0;
}

}  // namespace

std::string dos_bytes_of_key_code(int code, const TerminalKeyCodes& terminal) {
  if (code >= KEY_F(1) && code <= KEY_F(34)) {
    const int s = function_key_scan(code - KEY_F0);
    return s != 0 ? scan(s) : std::string();
  }
  switch (code) {
    case KEY_UP:
      return scan(72);
    case KEY_DOWN:
      return scan(80);
    case KEY_LEFT:
      return scan(75);
    case KEY_RIGHT:
      return scan(77);
    case KEY_PPAGE:
    case KEY_A3:
      return scan(73);
    case KEY_NPAGE:
    case KEY_C3:
      return scan(81);
    // Some terminals send Find and Select for the keys above the arrows.
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return scan(71);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return scan(79);
    case KEY_IC:
      return scan(82);
    case KEY_DC:
      return scan(83);
    case KEY_BTAB:
      return scan(15);
    case KEY_ENTER:
      return "\r";
    case KEY_BACKSPACE:
      return "\b";
    default:
      break;
  }
  // The Ctrl+arrow codes are assigned by ncurses at start; 0 stands for a key the terminal lacks.
  if (code <= 0) return {};
  if (code == terminal.ctrl_left) return scan(115);
  if (code == terminal.ctrl_right) return scan(116);
  if (code == terminal.ctrl_end) return scan(117);
  if (code == terminal.ctrl_pgdn) return scan(118);
  if (code == terminal.ctrl_home) return scan(119);
  if (code == terminal.ctrl_pgup) return scan(132);
  return {};
}

std::string dos_bytes_of_char(char32_t ch, const TerminalKeyCodes& terminal) {
  switch (ch) {
    // A 0 byte would announce a scan code: Ctrl-Space and the like are dropped.
    case 0:
      return {};
    case '\n':
      return "\r";
    case 0x7F:
      return "\b";
    case '\b':
      return terminal.backspace_sends_del ? "\x7f" : "\b";
    default:
      break;
  }
  const auto byte = cp866::from_unicode(ch);
  if (!byte) return {};
  return std::string(1, static_cast<char>(*byte));
}

}  // namespace vur
