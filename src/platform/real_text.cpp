#include "platform/real_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vur {

std::string real_to_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0.0) return "0";

  // d.dddddddddde+XX: eleven significant digits, correctly rounded.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10e", std::fabs(value));
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  int exp10 = std::atoi(p + 1);
  // Near the largest double the rounded text would lie beyond it and read back as infinity: such
  // values are cut instead of rounded.
  if (exp10 == 308 && digits > "17976931348") digits = "17976931348";
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const int e = exp10 + 1;  // value = 0.d1d2...dn * 10^e
  std::string out = value < 0 ? "-" : "";
  const int n = static_cast<int>(digits.size());
  if (e >= -9 && e <= 9) {
    if (e >= 1) {
      if (n <= e) {
        out += digits;
        out.append(e - n, '0');
      } else {
        out += digits.substr(0, e);
        out += '.';
        out += digits.substr(e);
      }
    } else {
      out += "0.";
      out.append(-e, '0');
      out += digits;
    }
  } else {
    out += digits[0];
    out += '.';
    out += digits.substr(1);
    out += 'E';
    int shown = e - 1;
    out += shown < 0 ? '-' : '+';
    int mag = shown < 0 ? -shown : shown;
    if (mag < 10) out += '0';
    out += std::to_string(mag);
  }
  return out;
}

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_blank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// What a decimal real must have around its point: "5." is a real in a rule file, but a typed
// number needs its fraction digits unless bare points are allowed, and then ".5" is one too.
struct PointRule {
  bool digits_before;
  bool digits_after;
};
constexpr PointRule kFileReal{true, false};
constexpr PointRule kTypedNumber{true, true};
constexpr PointRule kBareTypedNumber{false, false};

// Length of a decimal real at s[i] (digits, optional fraction, optional exponent), sign excluded.
std::size_t scan_unsigned_real(std::string_view s, std::size_t i, PointRule rule) {
  std::size_t start = i;
  std::size_t int_digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++int_digits;
  if (int_digits == 0 && rule.digits_before) return 0;
  std::size_t frac_digits = 0;
  if (i < s.size() && s[i] == '.') {
    std::size_t j = i + 1;
    while (j < s.size() && is_digit(s[j])) ++j, ++frac_digits;
    if (frac_digits > 0 || (!rule.digits_after && int_digits > 0)) i = j;
  }
  if (int_digits == 0 && frac_digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    std::size_t exp_digits = 0;
    while (j < s.size() && is_digit(s[j])) ++j, ++exp_digits;
    if (exp_digits > 0) i = j;
  }
  return i - start;
}

std::optional<double> convert(std::string_view number) {
  double v = 0;
  auto res = std::from_chars(number.data(), number.data() + number.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars refuses values out of range; strtod gives the infinity or zero they round to.
    std::string copy(number);
    return std::strtod(copy.c_str(), nullptr);
  }
  if (res.ec != std::errc() || res.ptr != number.data() + number.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<ReadReal> read_real_at(std::string_view text, std::size_t pos) {
  std::size_t i = pos;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::size_t len = scan_unsigned_real(text, i, kFileReal);
  if (len == 0) return std::nullopt;
  auto v = convert(text.substr(i, len));
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return ReadReal{negative ? -*v : *v, i + len};
}

std::optional<double> parse_typed_number(std::string_view text, BarePoint bare_point) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') negative = true, ++i;
  const PointRule rule = bare_point == BarePoint::allowed ? kBareTypedNumber : kTypedNumber;
  std::size_t len = scan_unsigned_real(text, i, rule);
  if (len == 0) return std::nullopt;
  std::string_view number = text.substr(i, len);
  std::size_t j = i + len;
  // "1e" is not a number: an exponent mark must carry digits.
  if (j < text.size() && (text[j] == 'e' || text[j] == 'E')) return std::nullopt;
  while (j < text.size() && is_blank(text[j])) ++j;
  if (j != text.size()) return std::nullopt;
  std::string normal(number);
  if (normal.front() == '.') normal.insert(normal.begin(), '0');
  auto v = convert(normal);
  if (!v) return std::nullopt;
  return negative ? -*v : *v;
}

}  // namespace vur
