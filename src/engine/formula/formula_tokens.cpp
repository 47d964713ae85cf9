#include "engine/formula/formula_tokens.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vur {

namespace {

std::uint8_t byte_at(std::string_view text, std::size_t i) {
  return static_cast<std::uint8_t>(text[i]);
}

bool digit_at(std::string_view text, std::size_t i) {
  return i < text.size() && is_digit(byte_at(text, i));
}

std::size_t skip_digits(std::string_view text, std::size_t i) {
  while (digit_at(text, i)) ++i;
  return i;
}

// End of the number token whose first digit is at text[start].
std::size_t number_end(std::string_view text, std::size_t start) {
  const std::size_t digits_end = skip_digits(text, start);
  if (digits_end >= text.size()) return digits_end;
  const char mark = text[digits_end];
  const bool extends = (mark == '.' || mark == 'e' || mark == 'E') &&
                       (digit_at(text, digits_end + 1) ||
                        (digits_end + 1 < text.size() && text[digits_end + 1] == '-' &&
                         digit_at(text, digits_end + 2)));
  if (!extends) return digits_end;

  // The longest decimal real from the first digit: digits, optional fraction, optional exponent.
  std::size_t end = digits_end;
  if (text[end] == '.' && digit_at(text, end + 1)) end = skip_digits(text, end + 1);
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t exp = end + 1;
    if (exp < text.size() && (text[exp] == '+' || text[exp] == '-')) ++exp;
    if (digit_at(text, exp)) end = skip_digits(text, exp);
  }
  return end;
}

bool is_name_byte(std::uint8_t b) {
  return is_letter(b) || is_digit(b) || b == '_';
}

// A letter or "_", followed by letters, digits and "_".
bool is_name(std::string_view token) {
  if (token.empty()) return false;
  const std::uint8_t first = byte_at(token, 0);
  if (!is_letter(first) && first != '_') return false;
  for (std::size_t i = 1; i < token.size(); ++i)
    if (!is_name_byte(byte_at(token, i))) return false;
  return true;
}

// The finite value of a token that is a decimal real, or none.
std::optional<double> number_value(std::string_view token) {
  if (token.empty() || !is_digit(byte_at(token, 0)) || number_end(token, 0) != token.size())
    return std::nullopt;
  double value = 0;
  const auto res = std::from_chars(token.data(), token.data() + token.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars refuses the tiny values that round to zero; strtod gives them.
    value = std::strtod(std::string(token).c_str(), nullptr);
  } else if (res.ec != std::errc() || res.ptr != token.data() + token.size()) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

bool is_blank(std::uint8_t b) {
  return b == ' ' || (b >= '\t' && b <= '\r');
}

bool is_digit(std::uint8_t b) {
  return b >= '0' && b <= '9';
}

bool is_letter(std::uint8_t b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= 0x80 && b <= 0xAF) ||
         (b >= 0xE0 && b <= 0xF1);
}

std::uint8_t lower_case(std::uint8_t b) {
  if (b >= 'A' && b <= 'Z') return static_cast<std::uint8_t>(b - 'A' + 'a');
  if (b >= 0x80 && b <= 0x8F) return static_cast<std::uint8_t>(b + 0x20);  // А-П -> а-п
  if (b >= 0x90 && b <= 0x9F) return static_cast<std::uint8_t>(b + 0x50);  // Р-Я -> р-я
  if (b == 0xF0) return 0xF1;                                              // Ё -> ё
  return b;
}

std::string lower_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(lower_case(static_cast<std::uint8_t>(c)));
  return out;
}

std::optional<FrontToken> front_token(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && is_blank(byte_at(text, start))) ++start;
  if (start == text.size()) return std::nullopt;

  std::size_t end = start + 1;
  const std::uint8_t first = byte_at(text, start);
  if (is_digit(first)) {
    end = number_end(text, start);
  } else if (is_letter(first)) {
    while (end < text.size() && is_name_byte(byte_at(text, end))) ++end;
  }
  return FrontToken{text.substr(start, end - start), text.substr(end)};
}

std::optional<ReadToken> read_formula_token(std::string_view text) {
  const auto front = front_token(text);
  if (!front) return std::nullopt;
  FormulaToken token;
  // A number starts with a digit, so it is never a name.
  if (const auto value = number_value(front->token)) {
    token.kind = TokenKind::num;
    token.value = *value;
    token.name = kNumberTokenName;
    return ReadToken{std::move(token), front->rest};
  }
  // Lower-casing keeps letters letters, so the lower-cased token is a name when the token is.
  if (is_name(front->token)) {
    token.kind = TokenKind::var;
    token.name = lower_case(front->token);
  } else {
    token.kind = TokenKind::op;
    token.name = std::string(front->token);
  }
  return ReadToken{std::move(token), front->rest};
}

}  // namespace vur
