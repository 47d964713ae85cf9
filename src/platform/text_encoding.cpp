#include "platform/text_encoding.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/cp866.h"
#include "platform/platform_error.h"

namespace vur {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool in(char32_t cp, char32_t first, char32_t last) {
  return cp >= first && cp <= last;
}

// Letters of the Latin, Greek and Cyrillic alphabets: two bytes in UTF-8, whose first byte is a
// box-drawing character in CP866.
bool is_two_byte_letter(char32_t cp) {
  if (in(cp, 0x00C0, 0x00FF)) return cp != 0x00D7 && cp != 0x00F7;
  return in(cp, 0x0100, 0x024F) || in(cp, 0x0386, 0x03FF) || in(cp, 0x0400, 0x052F);
}

// What people write in texts: Latin, Greek and Cyrillic with their signs, punctuation, currency,
// letter-like signs, arrows, mathematical and technical signs, box drawing and blocks.
bool is_plausible(char32_t cp) {
  return in(cp, 0x00A0, 0x052F) || in(cp, 0x1E00, 0x1EFF) || in(cp, 0x2000, 0x206F) ||
         in(cp, 0x20A0, 0x20CF) || in(cp, 0x2100, 0x23FF) || in(cp, 0x2500, 0x25FF);
}

// The length of the UTF-8 sequence a byte begins, 0 when it cannot begin one.
int sequence_length(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// The code point of a complete sequence, or none when it is malformed (a byte that is no
// continuation, an overlong form, a surrogate, a value beyond U+10FFFF).
std::optional<char32_t> sequence_value(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  char32_t cp = s.size() == 2 ? (b0 & 0x1F) : s.size() == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < s.size(); ++k) {
    const auto b = static_cast<unsigned char>(s[k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  if ((s.size() == 3 && cp < 0x800) || (s.size() == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      in(cp, 0xD800, 0xDFFF))
    return std::nullopt;
  return cp;
}

// The end of the run of ASCII bytes from i, eight bytes at a time.
std::size_t ascii_run_end(const char* bytes, std::size_t i, std::size_t size) {
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  for (std::uint64_t word; i + 8 <= size; i += 8) {
    std::memcpy(&word, bytes + i, 8);
    if (word & kHigh) break;
  }
  while (i < size && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

// A Cyrillic letter of the basic alphabet, U+0410..U+044F: D0 90..D0 BF or D1 80..D1 8F.
bool is_basic_cyrillic(unsigned char lead, unsigned char next) {
  return (lead == 0xD0 && next >= 0x90 && next <= 0xBF) ||
         (lead == 0xD1 && next >= 0x80 && next <= 0x8F);
}

// Eight bytes that are four letters of the basic Cyrillic alphabet, as their four CP866 bytes.
// Each pair is a lead D0 or D1 and a continuation 80..BF; the continuation's high nibble is 8
// exactly for a letter led by D1 (U+0440..U+044F), and never for one led by D0 (U+0410..U+043F).
std::optional<std::uint32_t> four_basic_cyrillic(std::uint64_t word) {
  constexpr std::uint64_t kLow = 0x0001000100010001;
  if ((word & 0x00FE00FE00FE00FE) != 0x00D000D000D000D0) return std::nullopt;
  if ((word & 0xC000C000C000C000) != 0x8000800080008000) return std::nullopt;
  const std::uint64_t led_by_d1 = word & kLow;
  const std::uint64_t bits45 = word & 0x3000300030003000;
  const std::uint64_t nibble_8 = (((bits45 >> 12) | (bits45 >> 13)) & kLow) ^ kLow;
  if (nibble_8 != led_by_d1) return std::nullopt;
  // D0 xx is CP866 xx - 10, D1 xx is xx + 60: added in 16-bit lanes, where nothing carries over.
  std::uint64_t bytes = ((word >> 8) & 0x00FF00FF00FF00FF) + 0x00F000F000F000F0 - 0x90 * led_by_d1;
  bytes &= 0x00FF00FF00FF00FF;
  bytes = (bytes | (bytes >> 8)) & 0x0000FFFF0000FFFF;
  return static_cast<std::uint32_t>(bytes | (bytes >> 16));
}

// Where a conversion stands: the next byte to read, the next to write.
struct Position {
  std::size_t read;
  std::size_t written;
};

// The run of ASCII bytes at at.read, copied to out. out may be bytes itself, as long as it stands
// behind what is read. Runs between words are short: eight bytes at a time, then one by one.
Position copy_ascii_run(const char* bytes, std::size_t size, char* out, Position at) {
  auto [i, written] = at;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  for (std::uint64_t word; i + 8 <= size; i += 8, written += 8) {
    std::memcpy(&word, bytes + i, 8);
    if (word & kHigh) break;
    std::memcpy(out + written, &word, 8);
  }
  while (i < size && static_cast<unsigned char>(bytes[i]) < 0x80) out[written++] = bytes[i++];
  return {i, written};
}

// The run of letters of the basic Cyrillic alphabet at at.read (none when no letter begins there),
// as CP866 at out like copy_ascii_run: U+0410..U+043F are CP866 80..AF, U+0440..U+044F are E0..EF.
// The number of letters is what the two positions moved apart by.
Position convert_russian_run(const char* bytes, std::size_t size, char* out, Position at) {
  auto [i, written] = at;
  auto letter_at = [&](std::size_t k) {
    return k + 1 < size && is_basic_cyrillic(static_cast<unsigned char>(bytes[k]),
                                             static_cast<unsigned char>(bytes[k + 1]));
  };
  if constexpr (std::endian::native == std::endian::little) {
    for (std::uint64_t word; i + 8 <= size; i += 8, written += 4) {
      std::memcpy(&word, bytes + i, 8);
      const auto four = four_basic_cyrillic(word);
      if (!four) break;
      std::memcpy(out + written, &*four, 4);
    }
  }
  for (; letter_at(i); i += 2) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const auto next = static_cast<unsigned char>(bytes[i + 1]);
    out[written++] = static_cast<char>(lead == 0xD0 ? next - 0x10 : next + 0x60);
  }
  return {i, written};
}

std::string code_text(char32_t cp) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
  return buffer;
}

}  // namespace

void EncodingGuess::feed(std::string_view piece) {
  if (settled()) {
    fed_ += piece.size();
    return;
  }
  for (std::size_t i = 0; i < piece.size(); ++i) {
    // Runs of ASCII between characters change nothing but the count.
    if (pending_.empty() && fed_ >= kByteOrderMark.size()) {
      const std::size_t start = i;
      i = ascii_run_end(piece.data(), i, piece.size());
      fed_ += i - start;
      if (i == piece.size()) break;
      // The letters of Russian texts, one after another, are counted without decoding them.
      const std::size_t letters_start = i;
      while (i + 2 <= piece.size() && is_basic_cyrillic(static_cast<unsigned char>(piece[i]),
                                                        static_cast<unsigned char>(piece[i + 1])))
        i += 2;
      if (i != letters_start) {
        fed_ += i - letters_start;
        letters_ += (i - letters_start) / 2;
        --i;
        continue;
      }
      // A whole character inside the piece is taken at once.
      const auto length =
          static_cast<std::size_t>(sequence_length(static_cast<unsigned char>(piece[i])));
      // Two bytes hold the letters of most texts.
      if (length == 2 && i + 2 <= piece.size() &&
          (static_cast<unsigned char>(piece[i + 1]) & 0xC0) == 0x80) {
        fed_ += 2;
        take((static_cast<char32_t>(piece[i] & 0x1F) << 6) | (piece[i + 1] & 0x3F), 2);
        ++i;
        continue;
      }
      if (length > 1 && i + length <= piece.size()) {
        fed_ += length;
        if (auto cp = sequence_value(piece.substr(i, length))) {
          take(*cp, static_cast<int>(length));
          i += length - 1;
          continue;
        }
        well_formed_ = false;
        fed_ += piece.size() - i - length;
        return;
      }
    }
    const char c = piece[i];
    if (fed_++ < kByteOrderMark.size()) head_ += c;
    if (!well_formed_) {
      if (fed_ < kByteOrderMark.size()) continue;
      fed_ += piece.size() - i - 1;
      return;
    }
    if (pending_.empty()) {
      const int length = sequence_length(static_cast<unsigned char>(c));
      if (length == 1) continue;
      if (length == 0) {
        well_formed_ = false;
        continue;
      }
    }
    pending_ += c;
    const int length = sequence_length(static_cast<unsigned char>(pending_[0]));
    if (static_cast<int>(pending_.size()) < length) continue;
    if (auto cp = sequence_value(pending_))
      take(*cp, length);
    else
      well_formed_ = false;
    pending_.clear();
  }
}

void EncodingGuess::feed_converted(std::string_view piece, std::size_t two_byte_letters) {
  for (std::size_t i = 0; fed_ + i < kByteOrderMark.size() && i < piece.size(); ++i)
    head_ += piece[i];
  fed_ += piece.size();
  letters_ += two_byte_letters;
}

std::optional<std::size_t> convert_to_cp866(std::string_view in, char* out,
                                            std::size_t& two_byte_letters) {
  const char* bytes = in.data();
  const std::size_t size = in.size();
  std::size_t i = 0;
  std::size_t written = 0;
  std::size_t letters = 0;
  while (i < size) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      const Position run = copy_ascii_run(bytes, size, out, {i, written});
      i = run.read;
      written = run.written;
      continue;
    }
    if (const Position run = convert_russian_run(bytes, size, out, {i, written});
        run.written != written) {
      letters += run.written - written;
      i = run.read;
      written = run.written;
      continue;
    }
    const auto length = static_cast<std::size_t>(sequence_length(b));
    if (length < 2 || i + length > size) return std::nullopt;
    const auto cp = sequence_value(in.substr(i, length));
    if (!cp) return std::nullopt;
    const auto c = cp866::from_unicode(*cp);
    if (!c) return std::nullopt;
    if (length == 2 && is_two_byte_letter(*cp)) ++letters;
    out[written++] = static_cast<char>(*c);
    i += length;
  }
  two_byte_letters = letters;
  return written;
}

bool EncodingGuess::settled() const {
  return !well_formed_ && fed_ >= kByteOrderMark.size();
}

void EncodingGuess::join(const EncodingGuess& next) {
  well_formed_ = well_formed_utf8() && next.well_formed_;
  pending_ = next.pending_;
  for (std::size_t i = 0; i < next.head_.size() && head_.size() < kByteOrderMark.size(); ++i)
    head_ += next.head_[i];
  fed_ = next.fed_;
  letters_ += next.letters_;
  implausible_ += next.implausible_;
}

void EncodingGuess::take(char32_t cp, int length) {
  if (cp == 0xFEFF && fed_ == kByteOrderMark.size()) return;
  if (length == 2 && is_two_byte_letter(cp)) ++letters_;
  if (!is_plausible(cp)) ++implausible_;
}

TextEncoding EncodingGuess::result() const {
  // A sequence cut off by the end of the file is no UTF-8.
  if (!well_formed_ || !pending_.empty()) return TextEncoding::cp866;
  if (head_ == kByteOrderMark) return TextEncoding::utf8_bom;
  return letters_ > implausible_ ? TextEncoding::utf8 : TextEncoding::cp866;
}

TextEncoding guess_encoding(std::string_view bytes) {
  EncodingGuess guess;
  guess.feed(bytes);
  return guess.result();
}

std::size_t decode_in_place(char* bytes, std::size_t size, TextEncoding encoding,
                            const std::string& file_name) {
  const std::string_view in(bytes, size);
  if (encoding == TextEncoding::cp866) return size;
  std::size_t i = 0;
  if (encoding == TextEncoding::utf8_bom && in.starts_with(kByteOrderMark))
    i = kByteOrderMark.size();
  // Every character becomes one byte, written behind the bytes still to be read.
  std::size_t out = 0;
  while (i < size) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      const Position run = copy_ascii_run(bytes, size, bytes, {i, out});
      i = run.read;
      out = run.written;
      continue;
    }
    if (const Position run = convert_russian_run(bytes, size, bytes, {i, out});
        run.written != out) {
      i = run.read;
      out = run.written;
      continue;
    }
    const char32_t cp = cp866::decode_utf8(in, i);
    if (auto c = cp866::from_unicode(cp)) {
      bytes[out++] = static_cast<char>(*c);
      continue;
    }
    // Lines and columns count characters, which the text written so far holds one a byte.
    const std::string_view done(bytes, out);
    const std::size_t line_start = done.rfind('\n') + 1;  // 0 when there is no line end
    const auto line = 1 + std::count(done.begin(), done.end(), '\n');
    const std::size_t column = out - line_start + 1;
    throw PlatformError("Знак "_cp + code_text(cp) + " в столбце "_cp + std::to_string(column) +
                            " не имеет формы в кодировке CP866"_cp,
                        0, file_name, static_cast<long>(line));
  }
  return out;
}

std::string decode_text(std::string_view bytes, TextEncoding encoding,
                        const std::string& file_name) {
  std::string text(bytes);
  text.resize(decode_in_place(text.data(), text.size(), encoding, file_name));
  return text;
}

std::string encode_text(std::string_view cp866_text, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::cp866:
      return std::string(cp866_text);
    case TextEncoding::utf8:
      return cp866::to_utf8(cp866_text);
    case TextEncoding::utf8_bom:
      return std::string(kByteOrderMark) + cp866::to_utf8(cp866_text);
  }
  return std::string(cp866_text);
}

const char* encoding_name(TextEncoding encoding) {
  return encoding == TextEncoding::cp866 ? "CP866" : "UTF-8";
}

}  // namespace vur
