/*
 * Checks how a key read through curses becomes the bytes a DOS program would get: one CP866 byte
 * for a character, a 0 byte and a scan code for a special key, an empty string for a key to
 * ignore. Key codes and typed characters go through separate functions, and both take the
 * terminal's own settings, because extended key codes and the byte Backspace sends differ between
 * terminals.
 */
#include "screen/curses_keys.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/scripted_terminal.h"

namespace vur {
namespace {

// Codes as ncurses might assign them to the extended keys of one terminal description.
TerminalKeyCodes xterm_like() {
  // The values lie above KEY_MAX (511), where ncurses numbers keys that have no KEY_ constant.
  // They follow no regular order, so the mapping cannot lean on their sequence.
  TerminalKeyCodes t;
  t.ctrl_left = 550;
  t.ctrl_right = 565;
  t.ctrl_home = 535;
  t.ctrl_end = 530;
  t.ctrl_pgup = 560;
  t.ctrl_pgdn = 555;
  t.backspace_sends_del = true;
  return t;
}

// Control bytes cannot be read in a failure message, so bytes are written as decimal numbers: a
// carriage return gives "13 ". The unsigned char keeps CP866 letters from coming out negative
// where char is signed.
std::string hex(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) out += std::to_string(b) + " ";
  return out.empty() ? "(none)" : out;
}

struct KeyCodeCase {
  const char* name;
  int code;
  std::string bytes;
};

// Shifted function keys count from 13 and Ctrl ones from 25, twelve apart, while only ten of each
// have a DOS form: F22 is Shift-F10, which gives 84 + 9 = 93, and F23 gives nothing.
TEST(CursesKeys, FunctionKeysGiveTheirDosBytes) {
  const std::vector<KeyCodeCase> cases = {
      {"F1", KEY_F(1), keys::f(1)},
      {"F10", KEY_F(10), keys::f(10)},
      {"Shift-F1 (F13)", KEY_F(13), keys::scan(84)},
      {"Shift-F10 (F22)", KEY_F(22), keys::scan(93)},
      {"Ctrl-F1 (F25)", KEY_F(25), keys::scan(94)},
      {"Ctrl-F10 (F34)", KEY_F(34), keys::scan(103)},
      {"Up", KEY_UP, keys::kUp},
      {"Down", KEY_DOWN, keys::kDown},
      {"Left", KEY_LEFT, keys::kLeft},
      {"Right", KEY_RIGHT, keys::kRight},
      {"PgUp", KEY_PPAGE, keys::kPgUp},
      {"PgDn", KEY_NPAGE, keys::kPgDn},
      {"Home", KEY_HOME, keys::kHome},
      {"End", KEY_END, keys::kEnd},
      {"keypad Home", KEY_A1, keys::kHome},
      {"keypad End", KEY_C1, keys::kEnd},
      {"keypad PgUp", KEY_A3, keys::kPgUp},
      {"keypad PgDn", KEY_C3, keys::kPgDn},
      {"Find (Home on VT220 keyboards)", KEY_FIND, keys::kHome},
      {"Select (End on VT220 keyboards)", KEY_SELECT, keys::kEnd},
      {"Ins", KEY_IC, keys::kIns},
      {"Del", KEY_DC, keys::kDel},
      {"Shift-Tab", KEY_BTAB, keys::scan(15)},
      {"keypad Enter", KEY_ENTER, keys::kEnter},
      {"Backspace", KEY_BACKSPACE, keys::kBackspace},
      {"Ctrl-Left", 550, keys::scan(115)},
      {"Ctrl-Right", 565, keys::scan(116)},
      {"Ctrl-End", 530, keys::kCtrlEnd},
      {"Ctrl-PgDn", 555, keys::scan(118)},
      {"Ctrl-Home", 535, keys::kCtrlHome},
      {"Ctrl-PgUp", 560, keys::scan(132)},
      // Keys without a DOS form are ignored.
      {"F11", KEY_F(11), ""},
      {"F12", KEY_F(12), ""},
      {"F23", KEY_F(23), ""},
      {"F35", KEY_F(35), ""},
      {"Shift-Left", KEY_SLEFT, ""},
      {"mouse", KEY_MOUSE, ""},
      {"centre of the keypad", KEY_B2, ""},
      {"an extended key not looked up", 599, ""},
  };
  const TerminalKeyCodes terminal = xterm_like();
  for (const auto& c : cases)
    EXPECT_EQ(hex(dos_bytes_of_key_code(c.code, terminal)), hex(c.bytes)) << c.name;
}

TEST(CursesKeys, MissingExtendedKeysMatchNothing) {
  // A terminal without Ctrl+arrows has code 0 for them; no key code may be taken for one.
  const TerminalKeyCodes none;
  // The unset fields hold 0 as well, so a bare comparison would take code 0 for Ctrl-Left or
  // another missing key. The -1 below is ERR, which curses returns when it has no key.
  EXPECT_EQ(dos_bytes_of_key_code(0, none), "");
  EXPECT_EQ(dos_bytes_of_key_code(-1, none), "");
  EXPECT_EQ(hex(dos_bytes_of_key_code(KEY_UP, none)), hex(keys::kUp));
}

struct CharCase {
  const char* name;
  char32_t ch;
  std::string bytes;
};

// A code point must not pass straight through as a byte above ASCII: 0x85 is a control character
// here but the letter Е in CP866.
TEST(CursesKeys, TypedCharactersGiveTheirCp866Byte) {
  const std::vector<CharCase> cases = {
      {"Enter (CR)", U'\r', keys::kEnter},
      {"Enter (LF)", U'\n', keys::kEnter},
      {"Esc", 27, keys::kEsc},
      {"Tab", U'\t', keys::kTab},
      {"Ctrl-C", 3, keys::kCtrlC},
      {"DEL is Backspace", 0x7F, keys::kBackspace},
      {"Latin letter", U'a', "a"},
      {"digit", U'7', "7"},
      {"Cyrillic capital А", U'А', "\x80"},
      {"Cyrillic small я", U'я', "\xEF"},
      {"Cyrillic small р (after the box drawing)", U'р', "\xE0"},
      {"Ё", U'Ё', "\xF0"},
      {"ё", U'ё', "\xF1"},
      {"No sign", U'№', "\xFC"},
      // A 0 byte would announce a scan code.
      {"NUL (Ctrl-Space)", 0, ""},
      {"Latin é has no CP866 form", U'é', ""},
      {"euro sign", U'€', ""},
      {"C1 control", 0x85, ""},
      {"emoji", U'\U0001F600', ""},
  };
  const TerminalKeyCodes terminal = xterm_like();
  for (const auto& c : cases)
    EXPECT_EQ(hex(dos_bytes_of_char(c.ch, terminal)), hex(c.bytes)) << c.name;
}

// DOS gives 0x7F for Ctrl-Backspace, so on a terminal whose Backspace sends DEL the two bytes
// change places: 0x7F becomes 8 and 8 becomes 0x7F.
TEST(CursesKeys, ByteEightIsCtrlBackspaceOnlyWhereBackspaceSendsDel) {
  TerminalKeyCodes del_terminal;
  del_terminal.backspace_sends_del = true;
  EXPECT_EQ(hex(dos_bytes_of_char(8, del_terminal)), hex("\x7f"));

  // Where Backspace itself sends byte 8 the two keys cannot be told apart: both erase.
  TerminalKeyCodes bs_terminal;
  bs_terminal.backspace_sends_del = false;
  EXPECT_EQ(hex(dos_bytes_of_char(8, bs_terminal)), hex(keys::kBackspace));
  EXPECT_EQ(hex(dos_bytes_of_char(0x7F, bs_terminal)), hex(keys::kBackspace));
}

}  // namespace
}  // namespace vur
