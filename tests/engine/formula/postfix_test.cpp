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

TEST(MarkUnaryMinus, MarksMinusAfterStartOpenMultiplyAndDivideAndDropsBlanks) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-a*b", "~a*b"},       {"2*-3", "2*~3"}, {"2/-3", "2/~3"}, {"-(x-1)", "~(x-1)"},
      {"(-(-x))", "(~(~x))"}, {"2+-3", "2+-3"}, {"a--b", "a--b"}, {"(a)-b", "(a)-b"},
      {"*--3", "*~-3"},       {" - a", "~a"},   {"a b", "ab"},    {"1 2", "12"},
      {"X1 + 2.5", "X1+2.5"}, {"a?-b", "a?~b"}, {"", ""},         {"  \t", ""},
  };
  for (const auto& [text, marked] : cases) EXPECT_EQ(mark_unary_minus(text), marked) << text;
}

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
  };
  for (const auto& [text, postfix] : cases) {
    SCOPED_TRACE(text);
    FactStore store;
    EXPECT_EQ(to_postfix(store, mark_unary_minus(cp(text))), cp(postfix));
    EXPECT_TRUE(store.convstack.empty());
  }
}

TEST(PostfixNumber, ReadsBackAsOneNumberOfTheSameValue) {
  const std::vector<std::pair<double, std::string>> short_forms = {
      {0.0, "0"}, {2.5, "2.5"}, {12.0, "12"}, {0.1, "0.1"}, {78.0, "78"}, {1e21, "1e21"}};
  for (const auto& [value, text] : short_forms) EXPECT_EQ(postfix_number(value), text);

  for (double value :
       {0.1 + 0.2, 1.0 / 3.0, 123456789.125, 1.5e-7, 1e-5, 4.9e-324, 2.2250738585072014e-308,
        1.7976931348623157e308, 123456789012345678.0, 1e9, 1e15, 1e16}) {
    const std::string text = postfix_number(value);
    SCOPED_TRACE(text);
    const auto read = read_formula_token(text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->token.kind, TokenKind::num);
    EXPECT_EQ(read->token.value, value);
    EXPECT_TRUE(read->rest.empty());
  }
}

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
