// What the curses keyboard delivers, turned into DOS key bytes: a character code, or 0 and a scan
// code. Kept free of any terminal state so that the whole table can be tested.
#pragma once

#include <string>

namespace vur {

// Key codes that depend on the terminal description, looked up once at start. A code of 0 means
// the terminal has no such key.
struct TerminalKeyCodes {
  int ctrl_left = 0;   // kLFT5
  int ctrl_right = 0;  // kRIT5
  int ctrl_home = 0;   // kHOM5
  int ctrl_end = 0;    // kEND5
  int ctrl_pgup = 0;   // kPRV5
  int ctrl_pgdn = 0;   // kNXT5
  // The terminal's Backspace key sends DEL (127); a plain byte 8 is then Ctrl-Backspace.
  bool backspace_sends_del = true;
};

// The DOS key bytes of a curses function key (a KEY_* code from get_wch). Empty for a key that
// has no DOS form.
std::string dos_bytes_of_key_code(int code, const TerminalKeyCodes& terminal);
// The DOS key bytes of a typed character (a code point from get_wch). Empty for a character that
// has no CP866 form.
std::string dos_bytes_of_char(char32_t ch, const TerminalKeyCodes& terminal);

}  // namespace vur
