// Number texts: typed numbers, the reals of rule files and the text form of a real. Input: any
// text, and its first eight bytes once more as the bits of a double.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/formula/formula_tokens.h"
#include "engine/formula/postfix.h"
#include "fuzz_check.h"
#include "platform/real_text.h"

namespace {

using vur::fuzz::require;

// Half a unit in the eleventh digit of a value whose first digit is 1 is 5e-11 of it; the double
// read back for the rounded text adds up to half a unit of its own last place (about 1.1e-16).
bool within_eleven_digits(double a, double b) {
  return a == b || std::fabs(a - b) <= 5.00001e-11 * std::fabs(a);
}

// The text form of a finite value reads back whole, within eleven digits, and is written the same
// once more; its postfix form is one number token of the same eleven digits.
void check_written_forms(double value) {
  if (!std::isfinite(value)) return;
  const std::string text = vur::real_to_text(value);
  const auto back = vur::read_real_at(text);
  require(back.has_value(), "the text form of a real reads back");
  require(back->end == text.size(), "the whole text form is read");
  require(within_eleven_digits(value, back->value), "a real reads back within eleven digits");
  require(vur::real_to_text(back->value) == text, "a real read back is written the same");

  const double magnitude = std::fabs(value);
  const std::string postfix = vur::postfix_number(magnitude);
  const auto token = vur::read_formula_token(postfix);
  require(token && token->token.kind == vur::TokenKind::num && token->rest.empty(),
          "a postfix number is one number token");
  require(within_eleven_digits(magnitude, token->token.value),
          "a postfix number keeps eleven digits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto strict = vur::parse_typed_number(text);
  const auto bare = vur::parse_typed_number(text, vur::BarePoint::allowed);
  require(!strict || (bare && (*bare == *strict)), "a strict number is a number with bare points");
  if (strict) {
    require(!std::isnan(*strict), "a typed number is never NaN");
    check_written_forms(*strict);
  }
  if (bare) check_written_forms(*bare);

  const std::size_t pos = size == 0 ? 0 : data[0] % (size + 1);
  if (const auto read = vur::read_real_at(text, pos)) {
    require(std::isfinite(read->value), "a rule-file real is finite");
    require(read->end > pos && read->end <= size, "a real ends inside the text");
    check_written_forms(read->value);
  }

  if (size >= sizeof(double)) {
    double bits;
    std::memcpy(&bits, data, sizeof bits);
    check_written_forms(bits);
  }
  return 0;
}
