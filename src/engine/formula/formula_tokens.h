// Formula tokens: byte classes, scanning of the front token and its classification.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vur {

// TAB, LF, VT, FF, CR and space.
bool is_blank(std::uint8_t b);
bool is_digit(std::uint8_t b);
// Latin A-Z and a-z, and the CP866 Cyrillic letters А-Я, а-я, Ё and ё.
bool is_letter(std::uint8_t b);
// Latin and Cyrillic capitals to their small letters; every other byte unchanged.
std::uint8_t lower_case(std::uint8_t b);
std::string lower_case(std::string_view text);

struct FrontToken {
  std::string_view token;
  std::string_view rest;  // the text after the token, its leading blanks included
};

// The first token of the text after its leading blanks: a number (a run of digits, extended
// over a fraction and exponent only when "." "e" or "E" is followed by a digit or by "-" and a
// digit), a name (a letter, then letters, digits and "_"), or any other single byte. None when
// only blanks remain.
std::optional<FrontToken> front_token(std::string_view text);

enum class TokenKind { var, num, op };

struct FormulaToken {
  TokenKind kind = TokenKind::op;
  double value = 0.0;  // the number of a "num" token; 0.0 otherwise
  std::string name;    // the lower-cased name of a "var", "dummy" for a "num", the sign of an "op"
  bool operator==(const FormulaToken&) const = default;
};

inline const std::string kNumberTokenName = "dummy";

struct ReadToken {
  FormulaToken token;
  std::string_view rest;
};

// The front token, classified: a number that gives a finite double is "num"; a name ("_" alone
// included) is "var", lower-cased; anything else, a number too large for a double included, is
// an "op". None when only blanks remain.
std::optional<ReadToken> read_formula_token(std::string_view text);

}  // namespace vur
