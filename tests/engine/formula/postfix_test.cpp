/*
 * Follows a formula on its way to postfix text. mark_unary_minus drops blanks and rewrites a unary
 * minus as "~"; to_postfix then reorders the tokens, holding operators on store.convstack and
 * ending each output token with a space. The order matters, as to_postfix takes a "-" for the
 * binary sign. Malformed formulas are converted as well, with stray brackets passed into the
 * output, and the operator stack has to be empty afterwards.
 */
#include "engine/formula/postfix.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/formula/formula_tokens.h"
#include "engine/kb/fact_store.h"
#include "support/files.h"

namespace vur {
namespace {

using test::cp;

// The sign just before decides. After "+" or another "-" a minus stays binary, so in "*--3" only
// the first becomes "~". Dropping blanks also joins what they separated: "1 2" becomes 12.
TEST(MarkUnaryMinus, MarksMinusAfterStartOpenMultiplyAndDivideAndDropsBlanks) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-a*b", "~a*b"},       {"2*-3", "2*~3"}, {"2/-3", "2/~3"}, {"-(x-1)", "~(x-1)"},
      {"(-(-x))", "(~(~x))"}, {"2+-3", "2+-3"}, {"a--b", "a--b"}, {"(a)-b", "(a)-b"},
      {"*--3", "*~-3"},       {" - a", "~a"},   {"a b", "ab"},    {"1 2", "12"},
      {"X1 + 2.5", "X1+2.5"}, {"a?-b", "a?~b"}, {"", ""},         {"  \t", ""},
  };
  for (const auto& [text, marked] : cases) EXPECT_EQ(mark_unary_minus(text), marked) << text;
}

// Operators of equal rank do not bind tighter than each other, which makes them left-associative:
// in "a-b-c" the second "-" pushes out the first, giving "a b - c - ".
TEST(BindsTighter, HoldsForExactlyThirteenPairs) {
  const std::set<std::pair<std::string, std::string>> tighter = {
      {"~", "/"}, {"~", "*"}, {"~", "+"}, {"~", "-"}, {"~", "("}, {"/", "+"}, {"/", "-"},
      {"/", "("}, {"*", "+"}, {"*", "-"}, {"*", "("}, {"+", "("}, {"-", "("},
  };
  const std::vector<std::string> ops = {"~", "/", "*", "+", "-", "(", ")", "^", "?", "."};
  for (const std::string& in : ops)
    for (const std::string& top : ops)
      EXPECT_EQ(binds_tighter(in, top), tighter.count({in, top}) == 1) << in << " over " << top;
}

TEST(ToPostfix, ConvertsRewrittenFormulasAndEmptiesTheOperatorStack) {
  // In "2+-3" the "-" is binary and pushes out "+" while only the 2 has been written, hence "2 + 3
  // - ".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a+b*c", "a b c * + "},
      {"(a+b)*c", "a b + c * "},
      {"a-b-c", "a b - c - "},
      {"a/b*c", "a b / c * "},
      {"-a*b", "a ~ b * "},
      {"2*-3", "2 3 ~ * "},
      {"-(x-1)", "x 1 - ~ "},
      {"X1 + 2.5", "x1 2.5 + "},
      {"a b", "ab "},
      {"2+-3", "2 + 3 - "},
      {"((a)", "a ( "},
      {"a)", "a ) "},
      {"", ""},
      {"   ", ""},
      {"a+b)*c", "a b + ) c * "},
      {"a^b", "a b ^ "},
      // An unknown sign binds tighter than nothing: it pushes out "(" as well.
      {"(a^b)", "a ( b ^ ) "},
      {"--a", "~ a - "},
      {"1e+3", "1 e 3 + "},
      {"1.5e-3*Цена", "0.0015 цена * "},
      {"007", "7 "},
      {"1e21", "1e21 "},
      {"1e400", "1e400 "},
      // Numbers go on with eleven significant digits, trailing zeros dropped.
      {"2.000000000001 - 2", "2 2 - "},
      {"123456789.123456789", "123456789.12 "},
      {"2.50000", "2.5 "},
      {"0.000012345678901234", "1.2345678901e-05 "},
  };
  for (const auto& [text, postfix] : cases) {
    SCOPED_TRACE(text);
    FactStore store;
    EXPECT_EQ(to_postfix(store, mark_unary_minus(cp(text))), cp(postfix));
    EXPECT_TRUE(store.convstack.empty());
  }
}

// The exponent is written without "+", because the tokenizer would split "1e+21" into 1, e, + and
// 21. Rounding can carry into a new digit: 99999999999.5 becomes 1e11.
TEST(PostfixNumber, ElevenSignificantDigitsReadBackAsOneNumber) {
  const std::vector<std::pair<double, std::string>> forms = {
      {0.0, "0"},
      {2.5, "2.5"},
      {12.0, "12"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.33333333333"},
      {2.000000000001, "2"},
      {123456789.123456789, "123456789.12"},
      {99999999999.5, "1e11"},
      {1e21, "1e21"},
      {1.5e-7, "1.5e-07"},
      {4.9e-324, "4.9406564584e-324"},
      {1.7976931348623157e308, "1.7976931348e308"},
  };
  for (const auto& [value, text] : forms) {
    SCOPED_TRACE(text);
    EXPECT_EQ(postfix_number(value), text);
    const auto read = read_formula_token(text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->token.kind, TokenKind::num);
    // An empty rest shows that the tokenizer took the written number as a single token.
    EXPECT_TRUE(read->rest.empty());
    // Read back and written again, the number stays as it is.
    EXPECT_EQ(postfix_number(read->token.value), text);
  }
}

// Both conversions share one store, so the second relies on the first having emptied convstack.
// The minus follows "(", so it becomes "~" however deep it lies. In the sum each "+" pushes out
// the one before it, giving "1 1 + 1 + ".
TEST(ToPostfix, DeepNestingAndLongSumsStayLinear) {
  constexpr int kDepth = 10000;
  FactStore store;
  const std::string nested = std::string(kDepth, '(') + "-a" + std::string(kDepth, ')');
  EXPECT_EQ(to_postfix(store, mark_unary_minus(nested)), "a ~ ");
  EXPECT_TRUE(store.convstack.empty());

  std::string sum = "1";
  std::string expected = "1 ";
  for (int i = 0; i < 100000; ++i) {
    sum += "+1";
    expected += "1 + ";
  }
  EXPECT_EQ(to_postfix(store, mark_unary_minus(sum)), expected);
  EXPECT_TRUE(store.convstack.empty());
}

}  // namespace
}  // namespace vur
