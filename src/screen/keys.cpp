/*
 * Translates the terminal's byte stream into Key values. A nonzero byte is a complete key, while a
 * zero byte announces a scan code in the next byte, so read_key consumes one or two bytes per key.
 * Unlisted scan codes outside the function key ranges become otherspec.
 */
#include "screen/keys.h"

#include "screen/console.h"

namespace vur {

Key key_from_byte(std::uint8_t byte) {
  switch (byte) {
    case 13:
      return {KeyKind::cr};
    case 27:
      return {KeyKind::esc};
    case 3:
      return {KeyKind::brk};
    case 9:
      return {KeyKind::tab};
    case 8:
      return {KeyKind::bdel};
    case 127:
      return {KeyKind::ctrlbdel};
    default:
      // Remaining control codes land here as well, so callers wanting printable text must check ch
      // themselves.
      return {KeyKind::chr, 0, byte};
  }
}

Key key_from_scan_code(std::uint8_t scan) {
  switch (scan) {
    case 15:
      return {KeyKind::btab};
    case 83:
      return {KeyKind::del};
    case 82:
      return {KeyKind::ins};
    case 72:
      return {KeyKind::up};
    case 80:
      return {KeyKind::down};
    case 75:
      return {KeyKind::left};
    case 77:
      return {KeyKind::right};
    case 73:
      return {KeyKind::pgup};
    case 81:
      return {KeyKind::pgdn};
    case 79:
      return {KeyKind::end};
    case 71:
      return {KeyKind::home};
    case 115:
      return {KeyKind::ctrlleft};
    case 116:
      return {KeyKind::ctrlright};
    case 117:
      return {KeyKind::ctrlend};
    case 119:
      return {KeyKind::ctrlhome};
    case 118:
      return {KeyKind::ctrlpgdn};
    case 132:
      return {KeyKind::ctrlpgup};
    default:
      break;
  }
  // Scan codes 59 to 68 give function keys 1 to 10.
  if (scan >= 59 && scan <= 68) return {KeyKind::fkey, scan - 58};
  // Codes 84 to 103 continue the numbering: 84 gives 11 and 103 gives 30.
  if (scan >= 84 && scan <= 103) return {KeyKind::fkey, scan - 73};
  return {KeyKind::otherspec};
}

Key read_key(Console& console) {
  std::uint8_t b = console.read_key_byte();
  if (b != 0) return key_from_byte(b);
  return key_from_scan_code(console.read_key_byte());
}

}  // namespace vur
