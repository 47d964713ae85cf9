#include "platform/real_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vur {

namespace {

char* copy_text(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* copy_zeros(char* out, int count) {
  std::memset(out, '0', static_cast<std::size_t>(count));
  return out + count;
}

}  // namespace

char* write_real_text(char* out, double value) {
  if (std::isnan(value)) return copy_text(out, "NaN");
  if (std::isinf(value)) return copy_text(out, value < 0 ? "-INF" : "INF");
  if (value == 0.0) return copy_text(out, "0");

  // d.dddddddddde+XX: eleven significant digits, correctly rounded.
  constexpr int kDigits = 11;
  char sci[32];
  const char* sci_end = std::to_chars(sci, sci + sizeof sci, std::fabs(value),
                                      std::chars_format::scientific, kDigits - 1)
                            .ptr;
  char digits[kDigits];
  digits[0] = sci[0];
  std::memcpy(digits + 1, sci + 2, kDigits - 1);
  const char* exp_text = sci + kDigits + 2;  // the sign after the "e"
  int exp10 = 0;
  for (const char* p = exp_text + 1; p < sci_end; ++p) exp10 = exp10 * 10 + (*p - '0');
  if (*exp_text == '-') exp10 = -exp10;
  // Near the largest double the rounded text would lie beyond it and read back as infinity: such
  // values are cut instead of rounded.
  constexpr std::string_view kLargest = "17976931348";
  if (exp10 == 308 && std::string_view(digits, kDigits) > kLargest)
    std::memcpy(digits, kLargest.data(), kDigits);
  int n = kDigits;
  while (n > 1 && digits[n - 1] == '0') --n;

  const int e = exp10 + 1;  // value = 0.d1d2...dn * 10^e
  if (value < 0) *out++ = '-';
  if (e >= 1 && e <= 9) {
    if (n <= e) {
      out = copy_text(out, {digits, static_cast<std::size_t>(n)});
      return copy_zeros(out, e - n);
    }
    out = copy_text(out, {digits, static_cast<std::size_t>(e)});
    *out++ = '.';
    return copy_text(out, {digits + e, static_cast<std::size_t>(n - e)});
  }
  if (e >= -9 && e <= 0) {
    out = copy_text(out, "0.");
    out = copy_zeros(out, -e);
    return copy_text(out, {digits, static_cast<std::size_t>(n)});
  }
  *out++ = digits[0];
  *out++ = '.';
  out = copy_text(out, {digits + 1, static_cast<std::size_t>(n - 1)});
  *out++ = 'E';
  const int shown = e - 1;
  *out++ = shown < 0 ? '-' : '+';
  const int mag = shown < 0 ? -shown : shown;
  if (mag < 10) *out++ = '0';
  return std::to_chars(out, out + 3, mag).ptr;
}

std::string real_to_text(double value) {
  char text[kMaxRealTextLength];
  return std::string(text, write_real_text(text, value));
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

// The value of digits with at most one point and no exponent, when its digits are few enough that
// the integer of them and the power of ten dividing it are both exact doubles: the quotient of
// the two is then the correctly rounded value itself, as from_chars would give it.
std::optional<double> short_decimal(std::string_view number) {
  constexpr std::size_t kExactDigits = 15;  // 10^15 < 2^53
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (number.size() > kExactDigits + 1) return std::nullopt;
  std::uint64_t digits = 0;
  std::size_t count = 0;
  std::size_t after_point = 0;
  bool point = false;
  for (char c : number) {
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    if (!is_digit(c)) return std::nullopt;
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    ++count;
    if (point) ++after_point;
  }
  if (count == 0 || count > kExactDigits) return std::nullopt;
  return static_cast<double>(digits) / kPowers[after_point];
}

}  // namespace

std::optional<ReadReal> read_real_at(std::string_view text, std::size_t pos) {
  std::size_t i = pos;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::size_t len = scan_unsigned_real(text, i, kFileReal);
  if (len == 0) return std::nullopt;
  auto v = short_decimal(text.substr(i, len));
  if (!v) v = convert(text.substr(i, len));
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
