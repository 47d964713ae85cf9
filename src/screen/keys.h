// Named keys, read from the DOS key bytes of the terminal.
#pragma once

#include <cstdint>

namespace vur {

class Console;

enum class KeyKind {
  cr,
  esc,
  brk,  // Ctrl-C / Ctrl-Break
  tab,
  btab,
  del,
  bdel,
  ctrlbdel,
  ins,
  end,
  home,
  fkey,  // with fkey = 1..30
  up,
  down,
  left,
  right,
  ctrlleft,
  ctrlright,
  ctrlend,
  ctrlhome,
  pgup,
  pgdn,
  ctrlpgup,
  ctrlpgdn,
  chr,  // with ch
  otherspec,
};

struct Key {
  KeyKind kind = KeyKind::otherspec;
  int fkey = 0;
  std::uint8_t ch = 0;
  bool operator==(const Key&) const = default;
  bool is(KeyKind k) const { return kind == k; }
  bool is_fkey(int n) const { return kind == KeyKind::fkey && fkey == n; }
  bool is_char(std::uint8_t c) const { return kind == KeyKind::chr && ch == c; }
};

// The key of a plain byte (not 0).
Key key_from_byte(std::uint8_t byte);
// The key of a scan code that followed a 0 byte.
Key key_from_scan_code(std::uint8_t scan);
// Reads one key (one or two key bytes) without echo.
Key read_key(Console& console);

}  // namespace vur
