// The text form of a real, used on the screen, in listings and in rule files, and the two readers
// of numbers: the lenient one of rule files and the strict one of typed answers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vur {

// Up to 11 significant digits, trailing zeros dropped, plain decimal notation unless the decimal
// exponent lies beyond +-9:  0.8 -> "0.8", 1.0 -> "1", 2.5E9 -> "2.5E+09", 1E9 -> "1.E+09".
std::string real_to_text(double value);

// No text of a real is longer: "-0.00000000012345678901" has 23 characters.
inline constexpr std::size_t kMaxRealTextLength = 24;
// The same text written at out, which has room for kMaxRealTextLength characters; returns the end.
char* write_real_text(char* out, double value);

struct ReadReal {
  double value;
  std::size_t end;  // offset just past the number in the text that was read
};

// Reads a real at text[pos]: leading blanks skipped, then an optional sign ("+" or "-"), digits,
// an optional fraction and an optional exponent (E or e). Reads back every finite value
// real_to_text writes. A value beyond the range of a double ("1e400") and the texts "INF" and
// "NaN" are no reals: a rule file holds finite numbers only.
std::optional<ReadReal> read_real_at(std::string_view text, std::size_t pos = 0);

// Whether a typed number may begin or end with its decimal point (".5", "5.").
enum class BarePoint { refused, allowed };

// A typed number: leading blanks, an optional minus (no plus), digits with an optional decimal
// point and the digits after it, an optional exponent of e or E with an optional sign and
// digits, then blanks only. "0,5", "+4", "1e", "abc" and the empty text are not numbers, nor
// ".5", "5." and "1.e3" unless bare points are allowed. A number too large for a double gives
// an infinity.
std::optional<double> parse_typed_number(std::string_view text,
                                         BarePoint bare_point = BarePoint::refused);

}  // namespace vur
