/*
 * Checks how raw input becomes Key values: first one byte, then one scan code, then a stream read
 * through a Console that a ScriptedTerminal feeds. In the stream a zero byte marks the next byte
 * as a scan code, so one number can mean two keys. A Key lists its kind, a function key number and
 * a character byte.
 */
#include "screen/keys.h"

#include <gtest/gtest.h>

#include "screen/console.h"
#include "screen/scripted_terminal.h"

namespace vur {
namespace {

TEST(Keys, PlainBytes) {
  struct Case {
    std::uint8_t byte;
    Key key;
  };
  // Bytes without a key of their own, such as 10 and 0xFF, come back as characters with their
  // value unchanged.
  const Case cases[] = {
      {13, {KeyKind::cr}},
      {27, {KeyKind::esc}},
      {3, {KeyKind::brk}},
      {9, {KeyKind::tab}},
      {8, {KeyKind::bdel}},
      {127, {KeyKind::ctrlbdel}},
      {'a', {KeyKind::chr, 0, 'a'}},
      {'E', {KeyKind::chr, 0, 'E'}},
      {0x8F, {KeyKind::chr, 0, 0x8F}},
      {10, {KeyKind::chr, 0, 10}},
      {0xFF, {KeyKind::chr, 0, 0xFF}},
  };
  for (const auto& c : cases) EXPECT_EQ(key_from_byte(c.byte), c.key) << int(c.byte);
}

TEST(Keys, ScanCodes) {
  struct Case {
    std::uint8_t scan;
    Key key;
  };
  // Function keys lie in two runs: 59 to 68 give 1 to 10 (68 - 58 = 10), 84 to 103 give 11 to 30
  // (94 - 73 = 21). Codes 58, 69 and 104 lie just outside the runs.
  const Case cases[] = {
      {15, {KeyKind::btab}},       {83, {KeyKind::del}},        {82, {KeyKind::ins}},
      {72, {KeyKind::up}},         {80, {KeyKind::down}},       {75, {KeyKind::left}},
      {77, {KeyKind::right}},      {73, {KeyKind::pgup}},       {81, {KeyKind::pgdn}},
      {79, {KeyKind::end}},        {71, {KeyKind::home}},       {115, {KeyKind::ctrlleft}},
      {116, {KeyKind::ctrlright}}, {117, {KeyKind::ctrlend}},   {119, {KeyKind::ctrlhome}},
      {118, {KeyKind::ctrlpgdn}},  {132, {KeyKind::ctrlpgup}},  {59, {KeyKind::fkey, 1}},
      {68, {KeyKind::fkey, 10}},   {84, {KeyKind::fkey, 11}},   {93, {KeyKind::fkey, 20}},
      {94, {KeyKind::fkey, 21}},   {103, {KeyKind::fkey, 30}},  {58, {KeyKind::otherspec}},
      {69, {KeyKind::otherspec}},  {104, {KeyKind::otherspec}}, {0, {KeyKind::otherspec}},
      {255, {KeyKind::otherspec}},
  };
  for (const auto& c : cases) EXPECT_EQ(key_from_scan_code(c.scan), c.key) << int(c.scan);
}

TEST(Keys, ReadKeyTakesTheScanCodeAfterAZeroByte) {
  ScriptedTerminal terminal;
  Console console(terminal);
  terminal.push(keys::kDown + "x" + keys::f(10) + keys::kEnter + keys::scan(13));
  EXPECT_EQ(read_key(console), Key{KeyKind::down});
  EXPECT_EQ(read_key(console), (Key{KeyKind::chr, 0, 'x'}));
  EXPECT_EQ(read_key(console), (Key{KeyKind::fkey, 10}));
  EXPECT_EQ(read_key(console), Key{KeyKind::cr});
  // A scan code equal to a plain key's byte is still a special key.
  EXPECT_EQ(read_key(console), Key{KeyKind::otherspec});
  // Five reads must have used up the script; a byte left over would be returned here.
  EXPECT_THROW(read_key(console), ScriptExhausted);
}

}  // namespace
}  // namespace vur
