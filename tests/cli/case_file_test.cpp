// Case files: expectations in comment lines, read in either encoding, and rewritten in place.
#include "cli/case_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp866.h"
#include "support/files.h"

namespace vur::cli {
namespace {

using test::cp;
using Kind = Expectation::Kind;

TEST(CaseFile, ExpectationsOfEveryFormAndTheLinesAroundThem) {
  const CaseFile c = parse_case_file("a.case",
                                     "# a plain comment: грипп = 1\n"
                                     "кашель = да\n"
                                     "#ожидается: грипп = 0.7\n"
                                     "  # Ожидается:   простуда   =  -0.25..0.5  \r\n"
                                     "# ожидается: врач >= 0.5\n"
                                     "# ожидается: a = b > -1\n"  // the last sign is the one
                                     "# ожидается: \"  отдых \" < 0\n"
                                     "# ожидается: x <= 1\n"
                                     "# ожидается: сон = нет ЗАКЛЮЧЕНИЯ\n");
  struct Want {
    long line;
    const char* hypothesis;
    Kind kind;
    // A single bound fills both fields, as 0.5 and 0.5 for ">= 0.5"; without a conclusion both are
    // 0.
    double low, high;
    // Includes the sign, except for "=".
    const char* written;
  };
  const std::vector<Want> wanted = {
      {3, "грипп", Kind::equal, 0.7, 0.7, "0.7"},
      {4, "простуда", Kind::range, -0.25, 0.5, "-0.25..0.5"},
      {5, "врач", Kind::at_least, 0.5, 0.5, ">= 0.5"},
      {6, "a = b", Kind::above, -1, -1, "> -1"},
      {7, "  отдых ", Kind::below, 0, 0, "< 0"},
      {8, "x", Kind::at_most, 1, 1, "<= 1"},
      {9, "сон", Kind::no_conclusion, 0, 0, "нет ЗАКЛЮЧЕНИЯ"},
  };
  ASSERT_EQ(c.expectations.size(), wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const Expectation& e = c.expectations[i];
    SCOPED_TRACE(wanted[i].line);
    EXPECT_EQ(e.line, wanted[i].line);
    EXPECT_EQ(e.hypothesis, cp(wanted[i].hypothesis));
    EXPECT_EQ(e.kind, wanted[i].kind);
    EXPECT_EQ(e.low, wanted[i].low);
    EXPECT_EQ(e.high, wanted[i].high);
    EXPECT_EQ(e.written, wanted[i].written);
  }
}

TEST(CaseFile, EveryMalformedExpectationNamesItsLine) {
  const struct {
    const char* text;
    long line;
    // A part of the message is enough; the text around it may change.
    const char* says;
  } cases[] = {
      {"#ожидается: грипп\n", 1, "ожидается «# ожидается: ГИПОТЕЗА = ЗНАЧЕНИЕ»"},
      {"x = 1\n# ожидается: = 0.5\n", 2, "нет гипотезы"},
      {"# ожидается: грипп = много\n", 1, "не коэффициент от -1 до 1"},
      {"# ожидается: грипп = 1.5\n", 1, "не коэффициент от -1 до 1"},
      {"# ожидается: грипп = 0,5\n", 1, "не коэффициент от -1 до 1"},
      {"# ожидается: грипп = 0.8..0.2\n", 1, "начало больше конца"},
      {"# ожидается: грипп = 0.2..\n", 1, "не коэффициент от -1 до 1"},
      {"# ожидается: грипп >= нет заключения\n", 1, "после «>=» ожидается коэффициент"},
      {"# ожидается: грипп = 1\r# ожидается: грипп = 0\r", 2, "уже было в строке 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse_case_file("bad.case", c.text);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const CaseFileError& error) {
      EXPECT_EQ(error.line(), c.line);
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
}

// Both sides are compared as rounded for display, to 11 significant digits: 0.70000000000001 shows
// as 0.7 and meets it, while 0.7000000001 has ten digits, stays visible and fails. A missing value
// meets only "нет заключения", not even "< 1".
TEST(CaseFile, ValuesAreComparedAsTheResultsShowThem) {
  // The sign comes with the argument, so one helper serves every form; at(0) throws if the line
  // gave no expectation.
  auto expect = [](const std::string& line) {
    return parse_case_file("a.case", "# ожидается: h " + line + "\n").expectations.at(0);
  };
  const struct {
    const char* expectation;
    std::optional<double> value;
    bool met;
  } cases[] = {
      {"= 0.7", 0.7, true},
      {"= 0.7", 0.70000000000001, true},  // beyond the 11 digits shown
      {"= 0.7", 0.7000000001, false},
      {"= 0.7", std::nullopt, false},
      {"= 0", -0.0, true},
      {"= нет заключения", std::nullopt, true},
      {"= нет заключения", 0.0, false},
      {"= 0.6..0.8", 0.6, true},
      {"= 0.6..0.8", 0.8, true},
      {"= 0.6..0.8", 0.59999999999999, true},  // shown as 0.6
      {"= 0.6..0.8", 0.81, false},
      {">= 0.5", 0.5, true},
      {">= 0.5", 0.49, false},
      {"> 0.5", 0.5, false},
      {"> 0.5", 0.51, true},
      {"<= -0.5", -0.5, true},
      {"< -0.5", -0.5, false},
      {"< -0.5", -0.6, true},
      {"< 1", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expectation);
    EXPECT_EQ(expectation_met(expect(c.expectation), c.value), c.met)
        << (c.value ? std::to_string(*c.value) : "none");
  }
}

TEST(CaseFile, AnUpdateRewritesTheFailedExpectationsAndNothingElse) {
  const std::string text =
      "# ожидается: грипп = 0.7\r\n"
      "кашель = да\r\n"
      "   #  ожидается:  простуда>=0.5   \r\n"
      "# ожидается: врач = 0.1..0.2\r\n";
  // In CP866 and in UTF-8 the same bytes outside the replaced values.
  for (const bool cp866_file : {false, true}) {
    SCOPED_TRACE(cp866_file ? "CP866" : "UTF-8");
    const std::string bytes = cp866_file ? cp(text) : text;
    const CaseFile c = parse_case_file("a.case", bytes);
    // The numbers are positions in c.expectations, not lines, and need not be in order: 2 is врач
    // and 1 is простуда. Expectation 0 is not listed and must come through untouched.
    const std::string updated = updated_case_bytes(c, {{2, std::nullopt}, {1, 0.25}});
    // The obtained value is written with "=", so ">=0.5" becomes "=0.25", and the blanks after the
    // old value go with it. The indentation, the spacing before the key and the CRLF stay.
    const std::string expected =
        "# ожидается: грипп = 0.7\r\n"
        "кашель = да\r\n"
        "   #  ожидается:  простуда=0.25\r\n"
        "# ожидается: врач = нет заключения\r\n";
    EXPECT_EQ(updated, cp866_file ? cp(expected) : expected);
    // The file read back expects what was obtained.
    const CaseFile again = parse_case_file("a.case", updated);
    EXPECT_TRUE(expectation_met(again.expectations[1], 0.25));
    EXPECT_TRUE(expectation_met(again.expectations[2], std::nullopt));
  }
  // Behind a byte-order mark.
  const CaseFile bom = parse_case_file("b.case", "\xEF\xBB\xBF# ожидается: h = 1\n");
  // The new value is a byte longer than the old one, and the mark still comes first.
  EXPECT_EQ(updated_case_bytes(bom, {{0, -1.0}}), "\xEF\xBB\xBF# ожидается: h = -1\n");
}

// Blanks at either end would be trimmed on reading, and a leading # or quote would be taken as
// syntax, so such keys get quotes. Quotes inside are not escaped: "q" just gains an outer pair.
TEST(CaseFile, KeysThatWouldNotReadBackAreQuoted) {
  EXPECT_EQ(written_key(cp("кашель")), cp("кашель"));
  EXPECT_EQ(written_key(cp(" кашель")), cp("\" кашель\""));
  EXPECT_EQ(written_key(cp("кашель\t")), cp("\"кашель\t\""));
  EXPECT_EQ(written_key("#1"), "\"#1\"");
  EXPECT_EQ(written_key("\"q\""), "\"\"q\"\"");
  EXPECT_EQ(expectation_line(cp(" h"), std::nullopt), cp("# ожидается: \" h\" = нет заключения"));
  // The round trip: the line is made in CP866, converted and parsed, and the leading space of the
  // key survives because of its quotes.
  const CaseFile c = parse_case_file("a.case", cp866::to_utf8(expectation_line(cp(" h"), 0.5)));
  EXPECT_EQ(c.expectations.at(0).hypothesis, " h");
}

}  // namespace
}  // namespace vur::cli
