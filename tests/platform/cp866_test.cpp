#include "platform/cp866.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(Cp866, TextCodePointsOfTheUpperHalf) {
  struct Case {
    std::uint8_t byte;
    char32_t code_point;
  };
  const Case cases[] = {
      {0x80, U'А'}, {0x9F, U'Я'}, {0xA0, U'а'}, {0xAF, U'п'}, {0xE0, U'р'},
      {0xEF, U'я'}, {0xF0, U'Ё'}, {0xF1, U'ё'}, {0xFC, U'№'}, {0xFF, 0x00A0},
      {0xB0, U'░'}, {0xDB, U'█'}, {0xDF, U'▀'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp866::to_unicode(c.byte), c.code_point) << int(c.byte);
    EXPECT_EQ(cp866::from_unicode(c.code_point), c.byte) << int(c.byte);
  }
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

}  // namespace
}  // namespace vur
