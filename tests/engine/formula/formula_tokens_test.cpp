/*
 * Takes tokens off the front of short formula texts and checks both the piece read and the text
 * left over. front_token gives the raw piece; read_formula_token gives a typed token, a number,
 * variable or operator, and both hand back the unread rest, from which the next token can be read.
 * Text without a token gives none, which ends such a loop. Names depend on is_letter and
 * lower_case, whose Cyrillic ranges are checked on their own at the end.
 */
#include "engine/formula/formula_tokens.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/cp866.h"
#include "support/files.h"

namespace vur {
namespace {

using test::cp;

// A token of none stands for text that is empty or all blanks; rest is then not compared.
struct FrontCase {
  std::string text;  // UTF-8
  std::optional<std::string> token;
  std::string rest;
};

// The longest valid number wins, and what does not fit stays in rest. Without a fraction the
// exponent takes no "+": "2e+3" stops at 2 and e starts a name, while "2.5e+3" is one number.
TEST(FrontToken, SplitsNumbersNamesAndSingleBytes) {
  const std::vector<FrontCase> cases = {
      {"2e+3", "2", "e+3"},
      {"1e+3", "1", "e+3"},
      {"2e3", "2e3", ""},
      {"2e-3", "2e-3", ""},
      {"1.5e-3x", "1.5e-3", "x"},
      {"2.5", "2.5", ""},
      {"2.5e+3*", "2.5e+3", "*"},  // after a fraction the exponent may carry a "+"
      {"2.5e", "2.5", "e"},
      {"2.", "2", "."},
      {"2.e5", "2", ".e5"},
      {"2.-3", "2", ".-3"},
      {"2e", "2", "e"},
      {"2e-", "2", "e-"},
      {"2e-x", "2", "e-x"},
      {"2E7", "2E7", ""},
      {"12ab", "12", "ab"},
      {"007", "007", ""},
      {"x1_y+z", "x1_y", "+z"},
      {"_x", "_", "x"},
      {".5", ".", "5"},
      {"a b", "a", " b"},
      {" \t\r\n\v\f(a", "(", "a"},
      {"вес2*рост", "вес2", "*рост"},
      {"ЁЖ_ё", "ЁЖ_ё", ""},
      {"░x", "░", "x"},
      {"^", "^", ""},
      {"", std::nullopt, ""},
      {" \t\r\n ", std::nullopt, ""},
  };
  for (const FrontCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = cp(c.text);
    const auto front = front_token(text);
    if (!c.token) {
      EXPECT_FALSE(front.has_value());
      continue;
    }
    // The lines below dereference front, so a missing token has to end the test here.
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->token, cp(*c.token));
    EXPECT_EQ(front->rest, cp(c.rest));
  }
}

TEST(FormulaToken, ClassifiesNumbersBeforeNamesBeforeOperators) {
  struct Case {
    std::string text;
    TokenKind kind;
    double value;
    std::string name;
    std::string rest;
  };
  // Whole tokens are compared, so the fields a kind has no use for count too: a number is named
  // "dummy", a variable or operator has the value 0. Only variable names are lower-cased; "1E400"
  // keeps its capital.
  const std::vector<Case> cases = {
      {"2.5+", TokenKind::num, 2.5, "dummy", "+"},
      {" 12 ", TokenKind::num, 12, "dummy", " "},
      {"1.5e-3", TokenKind::num, 1.5e-3, "dummy", ""},
      {"1e-400", TokenKind::num, 0.0, "dummy", ""},  // rounds to zero, still a number
      {"Price", TokenKind::var, 0.0, "price", ""},
      {"PRICE*2", TokenKind::var, 0.0, "price", "*2"},
      {"X1", TokenKind::var, 0.0, "x1", ""},
      {"_", TokenKind::var, 0.0, "_", ""},
      {"_x", TokenKind::var, 0.0, "_", "x"},
      {"e+3", TokenKind::var, 0.0, "e", "+3"},
      {"ВЕС", TokenKind::var, 0.0, "вес", ""},
      {"ИндЕкс_Ёж", TokenKind::var, 0.0, "индекс_ёж", ""},
      {"+", TokenKind::op, 0.0, "+", ""},
      {"~x", TokenKind::op, 0.0, "~", "x"},
      {".", TokenKind::op, 0.0, ".", ""},
      {"&", TokenKind::op, 0.0, "&", ""},
      {"?", TokenKind::op, 0.0, "?", ""},
      // Too large for a double: not a usable number, so an operator nothing can apply.
      {"1e400", TokenKind::op, 0.0, "1e400", ""},
      {"1E400", TokenKind::op, 0.0, "1E400", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = cp(c.text);
    const auto read = read_formula_token(text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->token, (FormulaToken{c.kind, c.value, cp(c.name)}));
    EXPECT_EQ(read->rest, cp(c.rest));
  }
  EXPECT_FALSE(read_formula_token("").has_value());
  EXPECT_FALSE(read_formula_token(" \t ").has_value());
}

// In CP866 the step from capital to small letter varies: 0x20 for А to П, 0x50 for Р to Я, 1 for
// Ё.
TEST(FormulaToken, EveryCyrillicCapitalLowerCasesToItsSmallLetter) {
  const std::string capitals = cp("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
  const std::string smalls = cp("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
  ASSERT_EQ(capitals.size(), smalls.size());
  EXPECT_EQ(lower_case(capitals), smalls);
  EXPECT_EQ(lower_case(smalls), smalls);
  EXPECT_EQ(lower_case(std::string("AZaz09_+")), "azaz09_+");
  // char may be signed; without the cast a Cyrillic byte could be passed on as a negative number.
  for (char c : capitals + smalls) EXPECT_TRUE(is_letter(static_cast<std::uint8_t>(c)));
  // Box drawing, shades and the signs after ё are not letters and stay as they are.
  for (int b : {0xB0, 0xB3, 0xC4, 0xDB, 0xDF, 0xF2, 0xF8, 0xFC, 0xFF}) {
    SCOPED_TRACE(b);
    EXPECT_FALSE(is_letter(static_cast<std::uint8_t>(b)));
    EXPECT_EQ(lower_case(static_cast<std::uint8_t>(b)), b);
  }
}

}  // namespace
}  // namespace vur
