// The key decoder of the curses backend: curses key codes and typed characters to DOS key bytes,
// and the DOS key bytes to named keys. Input: records of five bytes, a kind byte and a 32-bit
// value; the first record sets the terminal's extended key codes.
#include "screen/curses_keys.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "platform/cp866.h"
#include "screen/console.h"
#include "screen/keys.h"
#include "screen/scripted_terminal.h"

namespace {

using vur::fuzz::require;

std::uint32_t value_at(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Nothing, one character byte other than 0, or 0 and a scan code.
void check_key_bytes(const std::string& bytes) {
  require(bytes.size() <= 2, "a key gives at most two bytes");
  if (bytes.size() == 1) require(bytes[0] != '\0', "a lone key byte is not 0");
  if (bytes.size() == 2)
    require(bytes[0] == '\0' && bytes[1] != '\0', "0 comes before a scan code");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kRecord = 5;
  if (size < kRecord) return 0;
  vur::TerminalKeyCodes codes;
  const std::uint32_t first = value_at(data + 1);
  // Small codes, so that they meet the keys that follow.
  codes.ctrl_left = static_cast<int>(first & 0x3FF);
  codes.ctrl_right = static_cast<int>((first >> 10) & 0x3FF);
  codes.ctrl_home = static_cast<int>((first >> 20) & 0x3FF);
  codes.ctrl_end = codes.ctrl_left + 1;
  codes.ctrl_pgup = codes.ctrl_right + 1;
  codes.ctrl_pgdn = codes.ctrl_home + 1;
  codes.backspace_sends_del = (data[0] & 1) != 0;

  std::string stream;
  std::size_t keys = 0;
  for (std::size_t at = kRecord; at + kRecord <= size; at += kRecord) {
    const std::uint32_t value = value_at(data + at + 1);
    std::string bytes;
    if (data[at] & 1) {
      bytes = vur::dos_bytes_of_key_code(static_cast<int>(value), codes);
    } else {
      const char32_t ch = value & 0x1FFFFF;
      bytes = vur::dos_bytes_of_char(ch, codes);
      // A character of CP866 other than the control keys comes through as its own byte.
      const auto byte = vur::cp866::from_unicode(ch);
      if (byte && ch >= 0x20 && ch != 0x7F)
        require(bytes == std::string(1, static_cast<char>(*byte)), "a character is its CP866 byte");
    }
    check_key_bytes(bytes);
    if (!bytes.empty()) ++keys;
    stream += bytes;
  }

  // Every key decoded gives exactly one named key, and the stream is read to its end.
  vur::ScriptedTerminal terminal;
  terminal.push(stream);
  vur::Console console(terminal);
  for (std::size_t i = 0; i < keys; ++i) vur::read_key(console);
  require(terminal.keys_left() == 0, "one named key for every decoded key");
  return 0;
}
