#include "platform/cp866.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/file_names.h"
#include "platform/text_encoding.h"

namespace vur {
namespace {

std::string all_bytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

TEST(Cp866, EveryByteRoundTripsThroughUtf8) {
  const std::string bytes = all_bytes();
  const std::string utf8 = cp866::to_utf8(bytes);
  bool ok = false;
  EXPECT_EQ(cp866::from_utf8(utf8, &ok), bytes);
  EXPECT_TRUE(ok);
  // The lower half is ASCII, unchanged.
  EXPECT_EQ(utf8.substr(0, 128), bytes.substr(0, 128));
}

// The upper half of the code page, sixteen bytes a row from 0x80: the code points as the code page
// chart gives them, and the same rows as UTF-8 text.
constexpr char32_t kUpperHalfCodePoints[8][16] = {
    // 0x80 А-П
    {0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
     0x041C, 0x041D, 0x041E, 0x041F},
    // 0x90 Р-Я
    {0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B,
     0x042C, 0x042D, 0x042E, 0x042F},
    // 0xA0 а-п
    {0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
     0x043C, 0x043D, 0x043E, 0x043F},
    // 0xB0 shades and frames
    {0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
     0x255D, 0x255C, 0x255B, 0x2510},
    // 0xC0 frames
    {0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
     0x2560, 0x2550, 0x256C, 0x2567},
    // 0xD0 frames and blocks
    {0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588,
     0x2584, 0x258C, 0x2590, 0x2580},
    // 0xE0 р-я
    {0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
     0x044C, 0x044D, 0x044E, 0x044F},
    // 0xF0 Ё ё Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ and the no-break space
    {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A,
     0x2116, 0x00A4, 0x25A0, 0x00A0},
};
const char* const kUpperHalfUtf8[8] = {
    "АБВГДЕЖЗИЙКЛМНОП", "РСТУФХЦЧШЩЪЫЬЭЮЯ", "абвгдежзийклмноп", "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀", "рстуфхцчшщъыьэюя", "ЁёЄєЇїЎў°∙·√№¤■\u00A0",
};

TEST(Cp866, EveryByteOfTheUpperHalfIsItsCodePageCharacterBothWays) {
  for (int row = 0; row < 8; ++row) {
    std::string bytes;
    for (int col = 0; col < 16; ++col) {
      const auto byte = static_cast<std::uint8_t>(0x80 + 16 * row + col);
      const char32_t code_point = kUpperHalfCodePoints[row][col];
      bytes += static_cast<char>(byte);
      EXPECT_EQ(cp866::to_unicode(byte), code_point) << std::hex << int(byte);
      EXPECT_EQ(cp866::glyph(byte), code_point) << std::hex << int(byte);
      EXPECT_EQ(cp866::from_unicode(code_point), byte) << std::hex << int(byte);
    }
    // The same through the UTF-8 borders: the output table, the input decoding, and the
    // conversion of a rule file saved as UTF-8.
    const std::string utf8 = kUpperHalfUtf8[row];
    EXPECT_EQ(cp866::to_utf8(bytes), utf8) << "row " << std::hex << 0x80 + 16 * row;
    bool ok = false;
    EXPECT_EQ(cp866::from_utf8(utf8, &ok), bytes) << "row " << std::hex << 0x80 + 16 * row;
    EXPECT_TRUE(ok);
    EXPECT_EQ(decode_text(utf8, TextEncoding::utf8, "t.rul"), bytes)
        << "row " << std::hex << 0x80 + 16 * row;
  }
  // Neighbours of the table's characters have no CP866 form: Ѐ Ђ Ѕ І ѐ ћ ± ∘ ━.
  for (const char32_t other :
       {0x0400, 0x0402, 0x0405, 0x0406, 0x0450, 0x045B, 0x00B1, 0x2218, 0x2501})
    EXPECT_EQ(cp866::from_unicode(other), std::nullopt) << std::hex << int(other);
}

TEST(Cp866, ScreenGlyphsOfArrowsAndFrames) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x18, U'↑'}, {0x19, U'↓'}, {0x1A, U'→'}, {0x1B, U'←'}, {0x00, U' '},
      {0x7F, U'⌂'}, {0x41, U'A'}, {0xDA, U'┌'}, {0xBF, U'┐'}, {0xC0, U'└'},
      {0xD9, U'┘'}, {0xC4, U'─'}, {0xB3, U'│'}, {0xC9, U'╔'}, {0xBB, U'╗'},
      {0xC8, U'╚'}, {0xBC, U'╝'}, {0xCD, U'═'}, {0xBA, U'║'}, {0x8F, U'П'},
  };
  for (const auto& c : cases) EXPECT_EQ(cp866::glyph(c.byte), c.glyph) << int(c.byte);
  // As text (not on the screen) a control byte stays itself.
  EXPECT_EQ(cp866::to_unicode(0x18), char32_t{0x18});
}

TEST(Cp866, LiteralsAreConvertedAtCompileTime) {
  EXPECT_EQ("Да"_cp, std::string("\x84\xA0"));
  EXPECT_EQ("раб"_cp, std::string("\xE0\xA0\xA1"));
  EXPECT_EQ("a\tЁ\x18"_cp, std::string("a\t\xF0\x18"));
  EXPECT_EQ(""_cp, std::string());
}

TEST(Cp866, CharactersWithoutACp866FormAreDroppedAndReported) {
  bool ok = true;
  EXPECT_EQ(cp866::from_utf8("a€b", &ok), "ab");
  EXPECT_FALSE(ok);
  EXPECT_EQ(cp866::from_utf8("Ж", &ok), "\x86");
  EXPECT_TRUE(ok);
  // A malformed byte is dropped too, and nothing after it is lost.
  EXPECT_EQ(cp866::from_utf8("a\xFF"
                             "b",
                             &ok),
            "ab");
  EXPECT_FALSE(ok);
  EXPECT_EQ(cp866::from_utf8("\xD0", &ok), "");  // cut short at the end
  EXPECT_FALSE(ok);
}

// At every border where UTF-8 comes in (typed lines, file names, protocol texts) an ill-formed
// sequence is no character: each of its bytes is dropped (or stands for U+FFFD), and nothing after
// it is lost.
TEST(Cp866, MalformedUtf8IsNoCharacterAtTheBorders) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"А in three bytes", "\xE0\x90\x90"},    {"U+07FF in three bytes", "\xE0\x9F\xBF"},
      {"А in four bytes", "\xF0\x80\x90\x90"}, {"a slash in two bytes", "\xC0\xAF"},
      {"A in two bytes", "\xC1\x81"},          {"a dot in three bytes", "\xE0\x80\xAE"},
      {"the first surrogate", "\xED\xA0\x80"}, {"the last surrogate", "\xED\xBF\xBF"},
      {"U+110000", "\xF4\x90\x80\x80"},        {"two bytes cut short", "\xD0"},
      {"a continuation byte alone", "\x80"},
  };
  for (const Case& c : cases) {
    const std::string text = "д" + c.bytes + "а";
    bool ok = true;
    EXPECT_EQ(cp866::from_utf8(text, &ok), "\xA4\xA0") << c.what;
    EXPECT_FALSE(ok) << c.what;
    std::size_t at = 2;
    while (at < 2 + c.bytes.size())
      EXPECT_EQ(cp866::decode_utf8(text, at), char32_t{0xFFFD}) << c.what << " at " << at;
    EXPECT_EQ(cp866::decode_utf8(text, at), U'а') << c.what;
    // A file name shows a mark for each byte, and never a sign that would change the path.
    EXPECT_EQ(from_fs_path(text), "\xA4" + std::string(c.bytes.size(), '?') + "\xA0") << c.what;
  }
  // The characters at the edges of those forms are read, each sequence whole.
  const std::pair<std::string, char32_t> edges[] = {
      {"\x7F", 0x7F},
      {"\xC2\x80", 0x80},
      {"\xDF\xBF", 0x7FF},
      {"\xE0\xA0\x80", 0x800},
      {"\xED\x9F\xBF", 0xD7FF},
      {"\xEE\x80\x80", 0xE000},
      {"\xEF\xBF\xBF", 0xFFFF},
      {"\xF0\x90\x80\x80", 0x10000},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF},
  };
  for (const auto& [bytes, code_point] : edges) {
    std::size_t at = 0;
    EXPECT_EQ(cp866::decode_utf8(bytes, at), code_point) << std::hex << int(code_point);
    EXPECT_EQ(at, bytes.size()) << std::hex << int(code_point);
  }
}

}  // namespace
}  // namespace vur
