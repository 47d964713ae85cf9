// The value of a formula, with the values of its variables given by a script: precedence, the
// questions asked and the reuse told, what a failure leaves on the stack and in varvalue.
#include "engine/formula/formula_eval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formula_script.h"
#include "support/files.h"

namespace vur {
namespace {

using test::cp;
using test::FormulaScript;
using test::Recorded;

struct EvalCase {
  std::string formula;  // UTF-8
  test::GivenValues values;
  std::optional<double> result;
  std::vector<std::string> told;  // "var x" and "reuse x", in order
  std::vector<double> left_on_stack = {};
  Recorded recorded = {};
};

void run_cases(const std::vector<EvalCase>& cases) {
  for (const EvalCase& c : cases) {
    SCOPED_TRACE(c.formula);
    FormulaScript script;
    script.give(c.values);
    EXPECT_EQ(formula_value(script.io, script.store, cp(c.formula)), c.result);
    EXPECT_EQ(script.told(), c.told);
    EXPECT_EQ(script.values(), c.left_on_stack);
    EXPECT_EQ(script.recorded(), c.recorded);
    EXPECT_TRUE(script.store.convstack.empty());
    EXPECT_TRUE(script.every_value_taken());
  }
}

TEST(FormulaValue, ComputesWithPrecedenceAssociativityAndUnaryMinus) {
  run_cases({
      {"2+3*4", {}, 14, {}},
      {"(2+3)*4", {}, 20, {}},
      {"10-4-3", {}, 3, {}},
      {"8/4/2", {}, 1, {}},
      {"-2*3", {}, -6, {}},
      {"2*-3", {}, -6, {}},
      {"2/-4", {}, -0.5, {}},
      {"-(2-5)", {}, 3, {}},
      {"--2", {}, std::nullopt, {}},
      {"~~2", {}, std::nullopt, {}},  // "~" does not bind tighter than "~"
      {"7 8", {}, 78, {}},
      {"1.5e-3*1000", {}, 1.5, {}},
      // More operands than operators: the last one is the value, the others stay.
      {"(2)(3)", {}, 3, {}, {2}},
      {"1 2 3", {}, 123, {}},
  });
}

TEST(FormulaValue, AsksEachVariableOnceAndReportsEveryReuse) {
  run_cases({
      {"x*x", {{"x", 3}}, 9, {"var x", "reuse x"}, {}, {{"x", 3}}},
      {"X+x", {{"x", 1.5}}, 3, {"var x", "reuse x"}, {}, {{"x", 1.5}}},
      {"a-b", {{"a", 10}, {"b", 4}}, 6, {"var a", "var b"}, {}, {{"a", 10}, {"b", 4}}},
      {"x+x*x", {{"x", 2}}, 6, {"var x", "reuse x", "reuse x"}, {}, {{"x", 2}}},
      // «1e+3» is 1, the variable e, +, 3: the 1 is left over.
      {"1e+3", {{"e", 2}}, 5, {"var e"}, {1}, {{"e", 2}}},
      {"ВЕС/(Рост*рост)",
       {{"вес", 80}, {"рост", 2}},
       20,
       {"var вес", "var рост", "reuse рост"},
       {},
       {{"вес", 80}, {"рост", 2}}},
  });
}

TEST(FormulaValue, FailsSilentlyKeepingWhatWasAskedAndWhatIsOnTheStack) {
  const double infinity = std::numeric_limits<double>::infinity();
  run_cases({
      // The 2 popped by "+" before the missing left operand is not put back.
      {"2+", {}, std::nullopt, {}},
      {"2+-3", {}, std::nullopt, {}},
      {"+", {}, std::nullopt, {}},
      {"", {}, std::nullopt, {}},
      {"   ", {}, std::nullopt, {}},
      {"a&b", {{"a", 1}, {"b", 2}}, std::nullopt, {"var a", "var b"}, {2, 1}, {{"a", 1}, {"b", 2}}},
      {"((2)", {}, std::nullopt, {}, {2}},
      {"2)", {}, std::nullopt, {}, {2}},
      {"2.x", {{"x", 1}}, std::nullopt, {"var x"}, {1, 2}, {{"x", 1}}},
      // Division by zero and overflow give no value; the operands are gone.
      {"1/0", {}, std::nullopt, {}},
      {"0/0", {}, std::nullopt, {}},
      {"5+x/(y-y)",
       {{"x", 1}, {"y", 3}},
       std::nullopt,
       {"var x", "var y", "reuse y"},
       {5},
       {{"x", 1}, {"y", 3}}},
      {"1e300*1e300", {}, std::nullopt, {}},
      {"1e400", {}, std::nullopt, {}},
      // The second question is never put once the first answer fails: no number, or one that
      // is not finite. Nothing is recorded for it.
      {"x+y", {{"x", std::nullopt}}, std::nullopt, {"var x"}},
      {"x+y", {{"x", infinity}}, std::nullopt, {"var x"}},
      {"x+y", {{"x", -infinity}}, std::nullopt, {"var x"}},
      {"x+y", {{"x", std::nan("")}}, std::nullopt, {"var x"}},
  });
}

TEST(AskVariableValue, RecordsAFiniteNumberAndNothingElse) {
  const double infinity = std::numeric_limits<double>::infinity();
  for (const double value : {12.5, -4.0, 0.0, -0.025, 1e300}) {
    SCOPED_TRACE(value);
    FormulaScript script;
    script.give({{"x", value}});
    EXPECT_EQ(ask_variable_value(script.io, script.store, "x"), value);
    EXPECT_EQ(script.told(), std::vector<std::string>{"var x"});
    EXPECT_EQ(script.recorded(), (Recorded{{"x", value}}));
  }
  for (const std::optional<double> value :
       {std::optional<double>(), std::optional(infinity), std::optional(-infinity),
        std::optional(std::nan(""))}) {
    FormulaScript script;
    script.give({{"x", value}});
    EXPECT_EQ(ask_variable_value(script.io, script.store, "x"), std::nullopt);
    EXPECT_TRUE(script.store.varvalue.empty());
  }
}

TEST(FormulaValue, LaterFormulasReuseAnswersAndAskAgainAfterAFailedAnswer) {
  FormulaScript script;
  script.give({{"price", std::nullopt}, {"price", 2}, {"q", 3}});
  EXPECT_EQ(formula_value(script.io, script.store, "price*2"), std::nullopt);
  EXPECT_EQ(formula_value(script.io, script.store, "Price*2"), 4);
  EXPECT_EQ(formula_value(script.io, script.store, "PRICE+q"), 5);
  EXPECT_EQ(script.told(),
            (std::vector<std::string>{"var price", "var price", "reuse price", "var q"}));
  EXPECT_EQ(script.recorded(), (Recorded{{"price", 2}, {"q", 3}}));
  EXPECT_EQ(stored_value(script.store, "price"), 2);
  EXPECT_EQ(stored_value(script.store, "Price"), std::nullopt);
}

TEST(EvalPostfix, LeavesOlderValuesAloneAndTakesTheLastPushedResult) {
  FormulaScript script;
  script.store.stackvalue.add_first(StackValue{42});
  EXPECT_EQ(eval_postfix(script.io, script.store, "2 3 + "), 5);
  EXPECT_EQ(script.values(), std::vector<double>{42});
  // An operator short of operands eats into what lay below.
  EXPECT_EQ(eval_postfix(script.io, script.store, "1 - "), 41);
  EXPECT_TRUE(script.values().empty());
  EXPECT_EQ(eval_postfix(script.io, script.store, ""), std::nullopt);
  EXPECT_EQ(eval_postfix(script.io, script.store, " "), std::nullopt);
  EXPECT_TRUE(script.io.log.empty());
}

TEST(FormulaValue, DeepFormulasNeedNoDeepCallStack) {
  FormulaScript script;
  constexpr int kDepth = 10000;
  const std::string nested = std::string(kDepth, '(') + "2*-(3-x)" + std::string(kDepth, ')');
  script.give({{"x", 1}});
  EXPECT_EQ(formula_value(script.io, script.store, nested), -4);

  std::string sum = "x";
  for (int i = 0; i < 100000; ++i) sum += "+1";
  EXPECT_EQ(formula_value(script.io, script.store, sum), 100001);

  std::string negations;
  for (int i = 0; i < kDepth; ++i) negations += "-(";
  EXPECT_EQ(formula_value(script.io, script.store, negations + "5" + std::string(kDepth, ')')), 5);
  EXPECT_TRUE(script.values().empty());
  EXPECT_TRUE(script.store.convstack.empty());
  EXPECT_EQ(script.told(), (std::vector<std::string>{"var x", "reuse x"}));
}

}  // namespace
}  // namespace vur
