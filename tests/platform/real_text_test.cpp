/*
 * Checks the writing of doubles as text of at most eleven significant digits, and the two ways of
 * reading them back. The writer is compared with fixed texts and with a slower printer built on
 * snprintf, over chosen and random values. Written text is then passed to the reader, which must
 * give a finite value that is close enough and writes the same text again. The reader for a number
 * inside a longer text and the stricter one for a typed number have their own tables of accepted
 * and refused input. Random values come from fixed seeds, so a failure can be repeated.
 */
#include "platform/real_text.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vur {
namespace {

struct WrittenCase {
  double value;
  const char* text;
};

TEST(RealText, WritesElevenSignificantDigitsInPlainOrExponentForm) {
  // The plain form covers magnitudes from 1e-10 up to just below 1e9 after rounding; outside it
  // the exponent form is used. There the point stays even with no digit after it, as in "1.E+09",
  // and the exponent has at least two digits. Both zeros are written "0", without a sign.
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

// The printer as it first was, through printf's own rounding: the yardstick of the fast one.
std::string reference_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Negative zero compares equal to 0.0, so it ends here too and loses its sign.
  if (value == 0.0) return "0";
  char buf[40];
  // One digit before the point and ten after it make the eleven. A carry is already in the
  // exponent: 999999999.99999 comes out as 1.0000000000e+09.
  std::snprintf(buf, sizeof buf, "%.10e", std::fabs(value));
  std::string digits;
  const char* p = buf;
  // Keeps the digits alone and stops at the 'e', so that p + 1 is the signed exponent.
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  int exp10 = std::atoi(p + 1);
  // DBL_MAX would round up to 1.7976931349e308, which no double can hold, so the digits are cut to
  // the largest eleven that still read back finite. Comparing as strings is the same as comparing
  // as numbers, because both have eleven digits at this point.
  if (exp10 == 308 && digits > "17976931348") digits = "17976931348";
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // From here the value is 0.DIGITS times ten to the e, so e is the number of digits before the
  // point: 38.5 has digits "385" and e = 2, while 0.0001 has "1" and e = -3.
  const int e = exp10 + 1;
  std::string out = value < 0 ? "-" : "";
  const int n = static_cast<int>(digits.size());
  if (e >= -9 && e <= 9) {
    if (e >= 1) {
      // No fraction is left: 100 has the single digit "1" and e = 3, so two zeros are added and no
      // point.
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
      // Puts back the zeros between the point and the first digit: three for 0.0001, none for 0.5,
      // where e is 0.
      out.append(-e, '0');
      out += digits;
    }
  } else {
    out += digits[0];
    out += '.';
    // Empty for a single digit, which leaves the bare point of "1.E+09".
    out += digits.substr(1);
    out += 'E';
    int shown = e - 1;
    out += shown < 0 ? '-' : '+';
    int mag = shown < 0 ? -shown : shown;
    // Pads to two digits; an exponent of three digits stays as it is, as in "1.E+100".
    if (mag < 10) out += '0';
    out += std::to_string(mag);
  }
  return out;
}

// 1e-25 .. 1e-1, exact as far as a double allows.
constexpr std::array<double, 25> kPowersOfTen = {
    1e-25, 1e-24, 1e-23, 1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13,
    1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1};

// Values where rounding, carries, ties, the plain/exponent border and the widest texts lie.
TEST(RealText, AwkwardValuesAreWrittenAsPrintfRoundingWrites) {
  // 99999999999.5, for one, is exactly a tie at the eleventh digit: it carries through all the
  // nines and becomes "1.E+11".
  const double awkward[] = {0.5,
                            0.05,
                            5e-10,
                            9.99999999995,
                            9.999999999949999,
                            0.099999999999,
                            0.0999999999995,
                            99999999999.5,
                            999999999.999995,
                            999999999.9999949,
                            1e-10,
                            9.99999999995e-11,
                            -1.2345678901234567e-10,
                            1.00000000005,
                            1.000000000050001,
                            1.5e-323,
                            2.2250738585072014e-308,
                            2.225073858507201e-308,
                            1.7976931348499999e308,
                            1.79769313485e308,
                            1.7976931348e308,
                            1.79769313481e308,
                            9.9999999999e307,
                            1e308,
                            1e-300,
                            123456789.012345,
                            0.000123456789012345,
                            4503599627370496.5,
                            9007199254740993.0,
                            1e21,
                            1e22,
                            1e23,
                            5e-5,
                            0.1,
                            0.7,
                            2.675,
                            1.005,
                            1234567890.5,
                            12345678905.0,
                            12345678915.0,
                            0.00000000099999999999,
                            -999999999.5,
                            -0.000000000123456789012,
                            3.0517578125e-05,
                            6.103515625e-05};
  // Each value is tried with its negative and with its nearest neighbours on both sides, so a
  // rounding border is crossed by the smallest step there is. The value 2 * v has the sign of v
  // and so gives the direction away from zero; overflowing to infinity does no harm to that.
  for (double v : awkward) {
    EXPECT_EQ(real_to_text(v), reference_text(v)) << v;
    EXPECT_EQ(real_to_text(-v), reference_text(-v)) << -v;
    EXPECT_EQ(real_to_text(std::nextafter(v, 0.0)), reference_text(std::nextafter(v, 0.0))) << v;
    EXPECT_EQ(real_to_text(std::nextafter(v, 2 * v)), reference_text(std::nextafter(v, 2 * v)))
        << v;
  }
  // The longest text fits the buffer that write_real_text is given.
  EXPECT_EQ(real_to_text(-0.00000000012345678901), "-0.00000000012345678901");
  // The length is 23: a sign, "0.", nine zeros and eleven digits. The exponent form needs at most
  // 18, as in "-4.9406564584E-324".
  EXPECT_LE(std::string("-0.00000000012345678901").size(), kMaxRealTextLength);
}

// A million random values, half any bit pattern, half of everyday magnitudes with twelve to
// fourteen digits (where the rounding of the eleventh digit and its ties lie): the text is the
// reference's, byte for byte. Four threads share the work, since printf is slow on huge exponents.
TEST(RealText, MillionRandomValuesAreWrittenAsPrintfRoundingWrites) {
  constexpr int kThreads = 4;
  constexpr int kValuesPerThread = 250'000;
  // Each thread writes only its own element, and they are read after the joins, so no lock is
  // needed. An empty string means that the thread found no mismatch.
  std::array<std::string, kThreads> first_mismatch;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &first_mismatch] {
      // A seed of its own for each thread, so that they do not all test the same values.
      std::mt19937_64 gen(8675309 + t);
      std::uniform_int_distribution<int> exponent(-25, -1);
      std::uniform_int_distribution<std::int64_t> mantissa(-99999999999999, 99999999999999);
      for (int i = 0; i < kValuesPerThread; ++i) {
        const double v =
            i % 2 == 0 ? std::bit_cast<double>(gen())
                       : static_cast<double>(mantissa(gen)) * kPowersOfTen[exponent(gen) + 25];
        const std::string got = real_to_text(v);
        const std::string want = reference_text(v);
        // Comparing texts also works for the NaNs among the random bit patterns, which would not
        // compare equal as values.
        if (got != want) {
          std::ostringstream out;
          // Hexadecimal shows the exact double, which a rounded decimal would not. The thread
          // stops at its first mismatch.
          out << std::hexfloat << v << ": " << got << " instead of " << want;
          first_mismatch[t] = out.str();
          return;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const std::string& mismatch : first_mismatch) EXPECT_EQ(mismatch, "");
}

// The largest doubles round up past the largest finite value at 11 digits; the text written must
// still read back as a finite number.
TEST(RealText, LargestFiniteValuesReadBackFinite) {
  for (double v : {DBL_MAX, -DBL_MAX, std::nextafter(DBL_MAX, 0.0), 1.79769313486e308}) {
    std::string text = real_to_text(v);
    auto back = read_real_at(text);
    ASSERT_TRUE(back) << text;
    EXPECT_TRUE(std::isfinite(back->value)) << text;
    // The ratio is compared because the error grows with the value. Cutting DBL_MAX to
    // 1.7976931348e308 costs about 3.5e-11 of it, within the tolerance.
    EXPECT_NEAR(back->value / v, 1.0, 1e-10) << text;
  }
}

// Only finite numbers are reals of a rule file; values beyond a double's range are not rounded
// to an infinity but refused, while tiny ones round to zero or a subnormal as usual.
TEST(RealText, ReaderRefusesWhatIsNoFiniteNumber) {
  // INF, -INF and NaN are forms that reference_text gives, so such a value can be written but not
  // read back. Overflow is refused with an exponent and also as a long row of digits without one.
  for (const char* bad : {"INF", "-INF", "+INF", "NaN", "-NaN", "inf", "nan", "1e400", "-1e400",
                          "1.8e308", "  2E+309)",
                          "179769313486231590000000000000000000000000000"
                          "000000000000000000000000000000000000000000000000000000000000000000000"
                          "000000000000000000000000000000000000000000000000000000000000000000000"
                          "000000000000000000000000000000000000000000000000000000000000000000000"
                          "0000000000000000000000000000000000000000000000000000000000"})
    EXPECT_FALSE(read_real_at(bad)) << bad;
  // Too small is not a failure: the reader must return a result, and its value is zero.
  auto tiny = read_real_at("1e-400");
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->value, 0.0);
  auto largest = read_real_at("1.7976931348e308");
  ASSERT_TRUE(largest);
  EXPECT_TRUE(std::isfinite(largest->value));
}

// Rounding to eleven digits moves a value by at most half a unit of the last one, relatively the
// most when the first digit is 1: 1.00000000004 is written "1" and is off by 4e-11. The little
// above 5e-11 leaves room for the rounding of the doubles themselves. Equality comes first and
// settles zero.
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
    // The reader must take in the whole text, including an exponent that follows a bare point.
    EXPECT_EQ(back->end, text.size()) << text;
    EXPECT_TRUE(equal_in_eleven_digits(v, back->value)) << v << " -> " << text;
    // Writing again gives the same text: nothing drifts through a save and a load.
    EXPECT_EQ(real_to_text(back->value), text);
  }
}

// Short decimals are read without from_chars; they must come out bit for bit as from_chars
// reads them.
TEST(RealText, ShortDecimalsReadExactlyAsTheLibraryReadsThem) {
  auto library = [](const std::string& text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
  };
  // Chosen around the limits of exact conversion: fifteen digits, leading zeros, and
  // 9007199254740993, which is 2^53 + 1 and has to be rounded since no double holds it.
  std::vector<std::string> texts = {"0.1",
                                    "0.3",
                                    "0.7",
                                    "1.0",
                                    "0.05",
                                    "0.95",
                                    "123456789012345",
                                    "1234567890.12345",
                                    "0.000000000000001",
                                    "000000000000000.5",
                                    "9007199254740993",
                                    "0.33333333333",
                                    "99999999999999.9",
                                    "5"};
  std::mt19937_64 gen(7);
  for (int i = 0; i < 200000; ++i) {
    // At most fifteen digits, so the digits read as an integer stay below 2^53 and fit a double
    // exactly.
    std::string digits = std::to_string(gen() % 1000000000000000ULL);
    // The point may fall before any digit or after the last, which means no point at all. From
    // "4821", position 0 gives ".4821", which gets a zero in front because read_real_at refuses a
    // number that starts with its point; position 4 leaves "4821".
    const std::size_t point = gen() % (digits.size() + 1);
    if (point < digits.size()) digits.insert(point, ".");
    if (digits.front() == '.') digits.insert(digits.begin(), '0');
    texts.push_back(digits);
  }
  for (const std::string& text : texts) {
    auto read = read_real_at(text);
    ASSERT_TRUE(read) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(read->value),
              std::bit_cast<std::uint64_t>(library(text)))
        << text;
  }
}

TEST(RealText, ReaderSkipsBlanksAndStopsAfterTheNumber) {
  struct Case {
    const char* text;
    std::size_t pos;
    double value;
    std::size_t end;
  };
  // The end counts from the start of the text, not from pos, and includes skipped blanks: "x,7.25"
  // read from 2 ends at 6. An exponent without digits is left unread, so "1e" gives 1 and ends
  // before the 'e', while a bare point after the digits is taken in, as in "5.x".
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
  // A digit must follow the blanks and the optional sign directly; a leading point or a blank
  // after the sign is refused.
  for (const char* bad : {"", "   ", "abc", "-", "+", ".5", "- 1", "e5", ",1"})
    EXPECT_FALSE(read_real_at(bad)) << bad;
  // Starting at the very end of the text finds no number.
  EXPECT_FALSE(read_real_at("12", 2));
}

// Unlike read_real_at, parse_typed_number must use up the whole text apart from blanks around it,
// refuses a leading plus, and gives infinity for "1e400" instead of nothing.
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
    // Allowing a bare point must not change how ordinary numbers are read.
    for (BarePoint mode : {BarePoint::refused, BarePoint::allowed}) {
      auto v = parse_typed_number(c.text, mode);
      ASSERT_TRUE(v) << c.text;
      EXPECT_EQ(*v, c.value) << c.text;
    }
  }
  for (const auto& c : bare) {
    // Called without a mode, the function refuses a bare point.
    EXPECT_FALSE(parse_typed_number(c.text)) << c.text;
    auto v = parse_typed_number(c.text, BarePoint::allowed);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(*v, c.value) << c.text;
  }
  // Refused in both modes: even where a bare point is allowed, at least one digit must stand
  // beside it, so ".", "-." and ".e5" are no numbers.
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
