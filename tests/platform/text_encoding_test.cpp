#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "support/screen.h"

namespace vur {
namespace {

using test::cp;

struct GuessCase {
  const char* what;
  std::string bytes;
  TextEncoding expected;
};

const GuessCase kGuessCases[] = {
    {"ASCII alone", "terminal_node(\"a\")\r\n", TextEncoding::cp866},
    {"Russian in CP866", cp("terminal_node(\"температура выше 38°\")"), TextEncoding::cp866},
    {"Russian in UTF-8", "terminal_node(\"температура выше 38°\")", TextEncoding::utf8},
    {"Russian in UTF-8 with an em dash CP866 lacks", "hypotesis_node(\"грипп — вирус\")",
     TextEncoding::utf8},
    {"Latin letters with accents in UTF-8", "terminal_node(\"café crème\")", TextEncoding::utf8},
    {"byte-order mark before ASCII", "\xEF\xBB\xBFterminal_node(\"a\")", TextEncoding::utf8_bom},
    {"byte-order mark before Russian", "\xEF\xBB\xBFterminal_node(\"кашель\")",
     TextEncoding::utf8_bom},
    {"byte-order mark before CP866 letters stays CP866", "\xEF\xBB\xBF\xAA\xA0",
     TextEncoding::cp866},
    // CP866 box drawing followed by capitals: in UTF-8 these are Cyrillic letters, far the
    // likelier reading; the save writes them back as UTF-8, so the bytes stay.
    {"box drawing and capitals", "hypotesis_node(\"\xD0\x90\xD0\x94\")", TextEncoding::utf8},
    // CP866 "ЁРШИ" is well-formed UTF-8 of a character from a script no rule file holds.
    {"CP866 capitals that form a rare character", "terminal_node(\"\xF0\x90\x98\x88\")",
     TextEncoding::cp866},
    // CP866 "раб": a well-formed UTF-8 character of another rare script.
    {"CP866 that forms a rare three-byte character", "terminal_node(\"\xE0\xA0\xA1\")",
     TextEncoding::cp866},
    // CP866 "┬░": the degree sign in UTF-8, but no letter; a sign alone is no proof.
    {"box drawing that forms a sign", "terminal_node(\"\xC2\xB0\")", TextEncoding::cp866},
    {"UTF-8 with punctuation but no letter", "terminal_node(\"a — b\")", TextEncoding::cp866},
    {"letters outnumbered by rare characters", "\xD0\x90 \xF0\x90\x98\x88 \xF0\x90\x98\x88",
     TextEncoding::cp866},
    {"a sequence cut off at the end", "terminal_node(\"\xD0\x90\xD0", TextEncoding::cp866},
    {"an overlong form", "\xD0\x90\xC0\x80", TextEncoding::cp866},
    {"an overlong form in three bytes", "\xD0\x90\xE0\x90\x90", TextEncoding::cp866},
    {"an overlong form in four bytes", "\xD0\x90\xF0\x80\x90\x90", TextEncoding::cp866},
    {"a surrogate", "\xD0\x90\xED\xA0\x80", TextEncoding::cp866},
    {"beyond U+10FFFF", "\xD0\x90\xF4\x90\x80\x80", TextEncoding::cp866},
    {"a continuation byte alone", "\xD0\x90\x80", TextEncoding::cp866},
};

TEST(EncodingGuess, TakesUtf8OnlyWhereItIsFarMorePlausible) {
  for (const GuessCase& c : kGuessCases) EXPECT_EQ(guess_encoding(c.bytes), c.expected) << c.what;
}

TEST(EncodingGuess, GivesTheSameAnswerForTheBytesInAnyPieces) {
  for (const GuessCase& c : kGuessCases) {
    for (std::size_t piece = 1; piece <= 4; ++piece) {
      EncodingGuess guess;
      for (std::size_t i = 0; i < c.bytes.size(); i += piece)
        guess.feed(std::string_view(c.bytes).substr(i, piece));
      EXPECT_EQ(guess.result(), c.expected) << c.what << ", pieces of " << piece;
    }
  }
}

// A reader may stop at the first point where the guess is settled: its result is then final.
TEST(EncodingGuess, OnceSettledItsAnswerNoLongerChanges) {
  for (const GuessCase& c : kGuessCases) {
    EncodingGuess guess;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      guess.feed(std::string_view(c.bytes).substr(i, 1));
      if (guess.settled()) {
        EXPECT_EQ(guess.result(), c.expected) << c.what << ", settled after " << i + 1;
        break;
      }
    }
  }
  struct Case {
    std::string bytes;
    bool settled;
  };
  const Case cases[] = {
      {"", false},         {"abc", false},    {"\xEF\xBB\xBF", false}, {"\xAA\xA0", false},
      {"\xAA\xA0x", true}, {"ab\xD0", false}, {"ab\xD0x", true},
  };
  for (const Case& c : cases) {
    EncodingGuess guess;
    guess.feed(c.bytes);
    EXPECT_EQ(guess.settled(), c.settled) << c.bytes;
  }
}

// Every printable CP866 character, on two lines.
std::string every_cp866_character() {
  std::string text = "terminal_node(\"";
  for (int b = 0x20; b < 0x100; ++b) {
    if (b == 0x7F) text += "\")\r\nterminal_node(\"";
    if (b != '"' && b != '\\' && b != 0x7F) text += static_cast<char>(b);
  }
  return text + "\")\r\n";
}

TEST(TextEncoding, AFileDecodedAndEncodedAgainGetsBackItsOwnBytes) {
  const std::string text = every_cp866_character();
  const std::string files[] = {
      text,
      cp866::to_utf8(text),
      "\xEF\xBB\xBF" + cp866::to_utf8(text),
      "hypotesis_node(\"\xD0\x90\xD0\x94\")\r\n",
      "terminal_node(\"\xF0\x90\x98\x88\")\r\n",
  };
  for (const std::string& bytes : files) {
    const TextEncoding encoding = guess_encoding(bytes);
    const std::string decoded = decode_text(bytes, encoding, "t.rul");
    EXPECT_EQ(encode_text(decoded, encoding), bytes) << cp866::to_utf8(bytes);
  }
  EXPECT_EQ(decode_text(cp866::to_utf8(text), TextEncoding::utf8, "t.rul"), text);
  EXPECT_EQ(decode_text("\xEF\xBB\xBF"
                        "a",
                        TextEncoding::utf8_bom, "t.rul"),
            "a");
}

// The one-pass conversion of a loader's piece against the plain decoding, on random runs of
// ASCII, Russian letters and the other characters CP866 has, at every alignment.
TEST(TextEncoding, ConvertingInOnePassGivesThePlainDecoding) {
  std::mt19937 random(99);
  const std::string russian =
      cp("абвгдежзийклмнопрстуфхцчшщъыьэюяАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int runs = static_cast<int>(random() % 12);
    for (int r = 0; r < runs; ++r) {
      const int length = static_cast<int>(random() % 11);
      const unsigned kind = random() % 4;
      for (int k = 0; k < length; ++k) {
        if (kind == 0) text += static_cast<char>(' ' + random() % 90);
        if (kind == 1 || kind == 2) text += russian[random() % russian.size()];
        if (kind == 3) text += static_cast<char>(0xB0 + random() % 0x50);  // box drawing, Ё, °, ...
      }
    }
    const std::string utf8 = cp866::to_utf8(text);
    std::string out(utf8.size(), '\0');
    std::size_t letters = 0;
    const auto size = convert_to_cp866(utf8, out.data(), letters);
    ASSERT_TRUE(size) << utf8;
    out.resize(*size);
    ASSERT_EQ(out, decode_text(utf8, TextEncoding::utf8, "t.rul")) << utf8;
    EncodingGuess whole;
    whole.feed(utf8);
    EncodingGuess converted;
    converted.feed_converted(utf8, letters);
    ASSERT_EQ(converted.result(), whole.result()) << utf8;
  }
  std::size_t letters = 0;
  char out[16];
  // Malformed, cut off, or without a CP866 form: no conversion.
  for (std::string bad : {"\xD0", "a\xD0\x90\xD0", "\x90", "\xE2\x80\x94", "\xC0\x80", "\xD1\x90",
                          "\xE0\x90\x90", "\xF0\x80\x90\x90", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                          // four letters but for one without a CP866 form: U+0450, U+0400
                          "\xD0\x90\xD0\x91\xD1\x90\xD0\x92", "\xD0\x80\xD0\x91\xD0\x92\xD0\x93"})
    EXPECT_FALSE(convert_to_cp866(bad, out, letters)) << bad;
}

TEST(TextEncoding, ACharacterCp866LacksIsNamedWithItsLineAndColumn) {
  struct Case {
    std::string bytes;
    long line;
    const char* cause;
  };
  const Case cases[] = {
      {"a\r\nгрипп — вирус\r\n", 2, "Знак U+2014 в столбце 7 не имеет формы в кодировке CP866"},
      {"\xC2\xAB"
       "a",
       1, "Знак U+00AB в столбце 1 не имеет формы в кодировке CP866"},
      {"x\ny\nкофе é", 3, "Знак U+00E9 в столбце 6 не имеет формы в кодировке CP866"},
  };
  for (const Case& c : cases) {
    try {
      decode_text(c.bytes, TextEncoding::utf8, "t.rul");
      ADD_FAILURE() << "no error for " << c.bytes;
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.file(), "t.rul");
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(e.cause(), cp(c.cause));
    }
  }
}

}  // namespace
}  // namespace vur
