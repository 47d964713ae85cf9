// CP866 is the one encoding inside the program. Texts in the source are UTF-8 literals turned into
// CP866 at compile time with the _cp suffix:  "Да"_cp  is the std::string "\xA4\xA0".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vur::cp866 {

// Unicode code point of each CP866 byte as text (0x00-0x7F are ASCII).
inline constexpr std::array<char16_t, 128> kUpperHalf = {
    // 0x80-0x9F: А-Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0-0xAF: а-п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0-0xDF: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0-0xEF: р-я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0-0xFF
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x2116, 0x00A4, 0x25A0, 0x00A0};

// Glyphs shown on the screen for the control bytes 0x00-0x1F (0x00 is shown as a blank).
inline constexpr std::array<char16_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
inline constexpr char16_t kGlyph7F = 0x2302;

// The CP866 byte of a code point as text, if it has one.
constexpr std::optional<std::uint8_t> from_unicode(char32_t cp) {
  if (cp < 0x80) return static_cast<std::uint8_t>(cp);
  // А-п and р-я without the search: they are most of every Russian text.
  if (cp >= 0x0410 && cp <= 0x043F) return static_cast<std::uint8_t>(0x80 + (cp - 0x0410));
  if (cp >= 0x0440 && cp <= 0x044F) return static_cast<std::uint8_t>(0xE0 + (cp - 0x0440));
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i)
    if (kUpperHalf[i] == cp) return static_cast<std::uint8_t>(0x80 + i);
  return std::nullopt;
}

// The code point a CP866 byte stands for in a text file.
constexpr char32_t to_unicode(std::uint8_t b) {
  return b < 0x80 ? b : kUpperHalf[b - 0x80];
}

// The code point drawn on the screen for a CP866 byte (control bytes get their PC glyphs).
constexpr char32_t glyph(std::uint8_t b) {
  if (b < 0x20) return kControlGlyphs[b];
  if (b == 0x7F) return kGlyph7F;
  return to_unicode(b);
}

// Decodes one UTF-8 sequence at s[i]; advances i. Malformed bytes give U+FFFD and advance by one.
// An overlong form, a surrogate or a value beyond U+10FFFF is malformed: read as a character, an
// overlong form would let "\xC0\xAF" pass for "/" in a file name.
constexpr char32_t decode_utf8(std::string_view s, std::size_t& i) {
  auto b0 = static_cast<unsigned char>(s[i]);
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  const char32_t shortest = len == 2 ? 0x80 : len == 3 ? 0x800 : len == 4 ? 0x10000 : 0;
  if (cp < shortest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

void append_utf8(std::string& out, char32_t cp);

// UTF-8 to CP866; characters without a CP866 form are dropped (ok is set false if any was).
std::string from_utf8(std::string_view utf8, bool* ok = nullptr);
// CP866 to UTF-8 as text.
std::string to_utf8(std::string_view cp866);
// The same appended to out, a byte at a time through a table of the 256 UTF-8 forms.
void append_utf8_text(std::string& out, std::string_view cp866);

namespace detail {
template <std::size_t N>
struct Utf8Literal {
  char text[N]{};
  constexpr Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

template <std::size_t N>
struct Converted {
  std::array<char, N> bytes{};
  std::size_t size = 0;
};

template <std::size_t N>
consteval Converted<N> convert(const Utf8Literal<N>& lit) {
  Converted<N> out;
  std::string_view s(lit.text, N - 1);
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t cp = decode_utf8(s, i);
    auto b = from_unicode(cp);
    if (!b) throw "character without a CP866 form in a screen text";
    out.bytes[out.size++] = static_cast<char>(*b);
  }
  return out;
}

template <Utf8Literal L>
struct Storage {
  static constexpr auto value = convert(L);
};
}  // namespace detail

}  // namespace vur::cp866

namespace vur {
template <cp866::detail::Utf8Literal L>
std::string operator""_cp() {
  const auto& v = cp866::detail::Storage<L>::value;
  return std::string(v.bytes.data(), v.size);
}
}  // namespace vur
