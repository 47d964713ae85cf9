#include "platform/real_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace vur {
namespace {

struct WrittenCase {
  double value;
  const char* text;
};

TEST(RealText, WritesElevenSignificantDigitsInPlainOrExponentForm) {
  const WrittenCase cases[] = {
      {0.8, "0.8"},
      {1.0, "1"},
      {-0.5, "-0.5"},
      {0.0001, "0.0001"},
      {1.0 / 3.0, "0.33333333333"},
      {-2.0 / 3.0, "-0.66666666667"},
      {100, "100"},
      {2.5e9, "2.5E+09"},
      {1e9, "1.E+09"},
      {3e-11, "3.E-11"},
      {0.0, "0"},
      {-0.0, "0"},
      {1e-9, "0.000000001"},
      {1e-10, "0.0000000001"},
      {1.5e-10, "0.00000000015"},
      {999999999.5, "999999999.5"},
      {123456789, "123456789"},
      {999999999.99999, "1.E+09"},  // rounding to 11 digits carries into the tenth place
      {12345678901234, "1.2345678901E+13"},
      {0.1 + 0.2, "0.3"},
      {38.5, "38.5"},
      {-1, "-1"},
      {1e100, "1.E+100"},
      {-1.25e-100, "-1.25E-100"},
      {5e-324, "4.9406564584E-324"},
  };
  for (const auto& c : cases) EXPECT_EQ(real_to_text(c.value), c.text) << c.value;
}

// The largest doubles round up past the largest finite value at 11 digits; the text written must
// still read back as a finite number.
TEST(RealText, LargestFiniteValuesReadBackFinite) {
  for (double v : {DBL_MAX, -DBL_MAX, std::nextafter(DBL_MAX, 0.0), 1.79769313486e308}) {
    std::string text = real_to_text(v);
    auto back = read_real_at(text);
    ASSERT_TRUE(back) << text;
    EXPECT_TRUE(std::isfinite(back->value)) << text;
    EXPECT_NEAR(back->value / v, 1.0, 1e-10) << text;
  }
}

// Only finite numbers are reals of a rule file; values beyond a double's range are not rounded
// to an infinity but refused, while tiny ones round to zero or a subnormal as usual.
TEST(RealText, ReaderRefusesWhatIsNoFiniteNumber) {
  for (const char* bad : {"INF", "-INF", "+INF", "NaN", "-NaN", "inf", "nan", "1e400", "-1e400",
                          "1.8e308", "  2E+309)",
                          "179769313486231590000000000000000000000000000"
                          "000000000000000000000000000000000000000000000000000000000000000000000"
                          "000000000000000000000000000000000000000000000000000000000000000000000"
                          "000000000000000000000000000000000000000000000000000000000000000000000"
                          "0000000000000000000000000000000000000000000000000000000000"})
    EXPECT_FALSE(read_real_at(bad)) << bad;
  auto tiny = read_real_at("1e-400");
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->value, 0.0);
  auto largest = read_real_at("1.7976931348e308");
  ASSERT_TRUE(largest);
  EXPECT_TRUE(std::isfinite(largest->value));
}

bool equal_in_eleven_digits(double a, double b) {
  if (a == b) return true;
  return std::fabs(a - b) <= 5.000001e-11 * std::fabs(a);
}

TEST(RealText, RandomDoublesRoundTripThroughWriterAndReader) {
  std::mt19937_64 gen(20240611);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int i = 0; i < 20000; ++i) {
    double v;
    if (i % 2 == 0) {
      // Any finite bit pattern, subnormals included.
      do v = std::bit_cast<double>(gen());
      while (!std::isfinite(v));
    } else {
      // Ordinary magnitudes, where the plain form and its boundaries lie.
      v = unit(gen) * std::pow(10.0, exponent(gen));
    }
    std::string text = real_to_text(v);
    auto back = read_real_at(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(back->end, text.size()) << text;
    EXPECT_TRUE(equal_in_eleven_digits(v, back->value)) << v << " -> " << text;
    // Writing again gives the same text: nothing drifts through a save and a load.
    EXPECT_EQ(real_to_text(back->value), text);
  }
}

TEST(RealText, ReaderSkipsBlanksAndStopsAfterTheNumber) {
  struct Case {
    const char* text;
    std::size_t pos;
    double value;
    std::size_t end;
  };
  const Case cases[] = {
      {"0.8)", 0, 0.8, 3},
      {"  -12,", 0, -12, 5},
      {"+4", 0, 4, 2},
      {"1.E+09)", 0, 1e9, 6},
      {"3.E-11", 0, 3e-11, 6},
      {"2.5e9x", 0, 2.5e9, 5},
      {"x,7.25", 2, 7.25, 6},
      {"1e", 0, 1, 1},
      {"1e+)", 0, 1, 1},
      {"5.x", 0, 5, 2},
      {"0.0000000001", 0, 1e-10, 12},
  };
  for (const auto& c : cases) {
    auto r = read_real_at(c.text, c.pos);
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(r->value, c.value) << c.text;
    EXPECT_EQ(r->end, c.end) << c.text;
  }
  for (const char* bad : {"", "   ", "abc", "-", "+", ".5", "- 1", "e5", ",1"})
    EXPECT_FALSE(read_real_at(bad)) << bad;
  EXPECT_FALSE(read_real_at("12", 2));
}

TEST(RealText, TypedNumbers) {
  struct Case {
    const char* text;
    double value;
  };
  const Case accepted[] = {
      {"0.5", 0.5}, {"-0.5", -0.5},   {"1.0", 1},    {"-0.25e-1", -0.025}, {"2.5E+2", 250},
      {"1", 1},     {"  0.7  ", 0.7}, {"1e3", 1000}, {"1E-3", 0.001},      {"\t1.5\r", 1.5},
      {"-1", -1},   {"007", 7},       {"0", 0},
  };
  // A point that stands at either end of the digits is allowed only where asked for.
  const Case bare[] = {{".5", 0.5}, {"-.5", -0.5}, {"5.", 5}, {"1.e3", 1000}, {" .25 ", 0.25}};
  for (const auto& c : accepted) {
    for (BarePoint mode : {BarePoint::refused, BarePoint::allowed}) {
      auto v = parse_typed_number(c.text, mode);
      ASSERT_TRUE(v) << c.text;
      EXPECT_EQ(*v, c.value) << c.text;
    }
  }
  for (const auto& c : bare) {
    EXPECT_FALSE(parse_typed_number(c.text)) << c.text;
    auto v = parse_typed_number(c.text, BarePoint::allowed);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(*v, c.value) << c.text;
  }
  for (const char* bad :
       {"",     " ",   "0,5", "+4",   "1e",  "1e+", "abc",  "-",  ".",  "1.5.2", "5 6",
        "1e5x", "--1", "- 1", "0x10", "inf", "nan", "1 e5", "да", "-.", ".e5",   "1.5e"}) {
    EXPECT_FALSE(parse_typed_number(bad)) << bad;
    EXPECT_FALSE(parse_typed_number(bad, BarePoint::allowed)) << bad;
  }
  // Too large for a double: a number all the same, beyond every interval.
  EXPECT_EQ(parse_typed_number("1e400"), std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace vur
