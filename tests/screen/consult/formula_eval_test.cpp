#include "engine/formula/formula_eval.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/formula/postfix.h"
#include "formula_rig.h"

namespace vur {
namespace {

using test::asked;
using test::cp;
using test::FormulaRig;
using test::kReuse;
using test::padded;
using test::question;

struct EvalCase {
  std::string formula;               // UTF-8
  std::vector<std::string> answers;  // typed, in order
  std::optional<double> result;
  std::vector<std::string> rows;  // the window afterwards
  std::vector<double> left_on_stack;
  std::vector<std::pair<std::string, double>> recorded;
};

std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

void run_cases(const std::vector<EvalCase>& cases) {
  for (const EvalCase& c : cases) {
    SCOPED_TRACE(c.formula);
    FormulaRig rig;
    rig.answer(c.answers);
    EXPECT_EQ(formula_value(rig.io, rig.store, cp(c.formula)), c.result);
    EXPECT_EQ(rig.transcript(), padded(c.rows)) << test::screen_dump(rig.grid());
    EXPECT_EQ(rig.values(), c.left_on_stack);
    EXPECT_EQ(rig.recorded(), c.recorded);
    EXPECT_TRUE(rig.store.convstack.empty());
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
  }
}

TEST(FormulaValue, ComputesWithPrecedenceAssociativityAndUnaryMinus) {
  run_cases({
      {"2+3*4", {}, 14, {}, {}, {}},
      {"(2+3)*4", {}, 20, {}, {}, {}},
      {"10-4-3", {}, 3, {}, {}, {}},
      {"8/4/2", {}, 1, {}, {}, {}},
      {"-2*3", {}, -6, {}, {}, {}},
      {"2*-3", {}, -6, {}, {}, {}},
      {"2/-4", {}, -0.5, {}, {}, {}},
      {"-(2-5)", {}, 3, {}, {}, {}},
      {"--2", {}, std::nullopt, {}, {}, {}},
      {"~~2", {}, std::nullopt, {}, {}, {}},  // "~" does not bind tighter than "~"
      {"7 8", {}, 78, {}, {}, {}},
      {"1.5e-3*1000", {}, 1.5, {}, {}, {}},
      // More operands than operators: the last one is the value, the others stay.
      {"(2)(3)", {}, 3, {}, {2}, {}},
      {"1 2 3", {}, 123, {}, {}, {}},
  });
}

TEST(FormulaValue, AsksEachVariableOnceAndReportsEveryReuse) {
  run_cases({
      {"x*x", {"3"}, 9, concat({asked("x", "3"), {kReuse}}), {}, {{"x", 3}}},
      {"X+x", {"1.5"}, 3, concat({asked("x", "1.5"), {kReuse}}), {}, {{"x", 1.5}}},
      {"a-b",
       {"10", "4"},
       6,
       concat({asked("a", "10"), asked("b", "4")}),
       {},
       {{"a", 10}, {"b", 4}}},
      {"x+x*x", {"2"}, 6, concat({asked("x", "2"), {kReuse, kReuse}}), {}, {{"x", 2}}},
      // «1e+3» is 1, the variable e, +, 3: the 1 is left over.
      {"1e+3", {"2"}, 5, asked("e", "2"), {1}, {{"e", 2}}},
      {"ВЕС/(Рост*рост)",
       {"80", "2"},
       20,
       concat({asked("вес", "80"), asked("рост", "2"), {kReuse}}),
       {},
       {{"вес", 80}, {"рост", 2}}},
  });
}

TEST(FormulaValue, FailsSilentlyKeepingWhatWasAskedAndWhatIsOnTheStack) {
  run_cases({
      // The 2 popped by "+" before the missing left operand is not put back.
      {"2+", {}, std::nullopt, {}, {}, {}},
      {"2+-3", {}, std::nullopt, {}, {}, {}},
      {"+", {}, std::nullopt, {}, {}, {}},
      {"", {}, std::nullopt, {}, {}, {}},
      {"   ", {}, std::nullopt, {}, {}, {}},
      {"a&b",
       {"1", "2"},
       std::nullopt,
       concat({asked("a", "1"), asked("b", "2")}),
       {2, 1},
       {{"a", 1}, {"b", 2}}},
      {"((2)", {}, std::nullopt, {}, {2}, {}},
      {"2)", {}, std::nullopt, {}, {2}, {}},
      {"2.x", {"1"}, std::nullopt, asked("x", "1"), {1, 2}, {{"x", 1}}},
      // Division by zero and overflow give no value; the operands are gone.
      {"1/0", {}, std::nullopt, {}, {}, {}},
      {"0/0", {}, std::nullopt, {}, {}, {}},
      {"5+x/(y-y)",
       {"1", "3"},
       std::nullopt,
       concat({asked("x", "1"), asked("y", "3"), {kReuse}}),
       {5},
       {{"x", 1}, {"y", 3}}},
      {"1e300*1e300", {}, std::nullopt, {}, {}, {}},
      {"1e400", {}, std::nullopt, {}, {}, {}},
      // The second question is never put once the first answer fails.
      {"x+y", {"abc"}, std::nullopt, {question("x"), "abc"}, {}, {}},
  });
}

TEST(AskVariableValue, AcceptsOnlyPlainNumbersAndRecordsNothingElse) {
  const std::vector<std::pair<std::string, double>> numbers = {
      {"12.5", 12.5}, {"  12.5  ", 12.5}, {"-4", -4}, {"1e3", 1000},       {"2.5E+2", 250},
      {".5", 0.5},    {"5.", 5},          {"0", 0},   {"-0.25e-1", -0.025}};
  for (const auto& [typed, value] : numbers) {
    SCOPED_TRACE(typed);
    FormulaRig rig;
    rig.answer({typed});
    EXPECT_EQ(ask_variable_value(rig.io, rig.store, "x"), value);
    EXPECT_EQ(rig.transcript(), padded(asked("x", typed)));
    EXPECT_EQ(rig.recorded(), (std::vector<std::pair<std::string, double>>{{"x", value}}));
  }

  for (const std::string typed : {"12,5", "+4", "abc", "", "1e", "1 2", "4x", "1e400", "-"}) {
    SCOPED_TRACE(typed);
    FormulaRig rig;
    rig.answer({typed});
    EXPECT_EQ(ask_variable_value(rig.io, rig.store, "x"), std::nullopt);
    // Nothing after the echoed answer: the cursor stays where ENTER left it.
    EXPECT_EQ(rig.transcript(), padded({question("x"), typed}));
    EXPECT_EQ(rig.console.get_cursor(), std::make_pair(2, 0));
    EXPECT_TRUE(rig.store.varvalue.empty());
  }
}

TEST(FormulaValue, LaterFormulasReuseAnswersAndAskAgainAfterAFailedAnswer) {
  FormulaRig rig;
  rig.answer({"x", "2", "3"});
  EXPECT_EQ(formula_value(rig.io, rig.store, "price*2"), std::nullopt);
  EXPECT_EQ(formula_value(rig.io, rig.store, "Price*2"), 4);
  EXPECT_EQ(formula_value(rig.io, rig.store, "PRICE+q"), 5);
  EXPECT_EQ(
      rig.transcript(),
      padded(concat({{question("price"), "x"}, asked("price", "2"), {kReuse}, asked("q", "3")})));
  EXPECT_EQ(rig.recorded(), (std::vector<std::pair<std::string, double>>{{"price", 2}, {"q", 3}}));
  EXPECT_EQ(stored_value(rig.store, "price"), 2);
  EXPECT_EQ(stored_value(rig.store, "Price"), std::nullopt);
}

TEST(EvalPostfix, LeavesOlderValuesAloneAndTakesTheLastPushedResult) {
  FormulaRig rig;
  rig.store.stackvalue.add_first(StackValue{42});
  EXPECT_EQ(eval_postfix(rig.io, rig.store, "2 3 + "), 5);
  EXPECT_EQ(rig.values(), std::vector<double>{42});
  // An operator short of operands eats into what lay below.
  EXPECT_EQ(eval_postfix(rig.io, rig.store, "1 - "), 41);
  EXPECT_TRUE(rig.values().empty());
  EXPECT_EQ(eval_postfix(rig.io, rig.store, ""), std::nullopt);
  EXPECT_EQ(eval_postfix(rig.io, rig.store, " "), std::nullopt);
}

TEST(FormulaValue, DeepFormulasNeedNoDeepCallStack) {
  FormulaRig rig;
  constexpr int kDepth = 10000;
  const std::string nested = std::string(kDepth, '(') + "2*-(3-x)" + std::string(kDepth, ')');
  rig.answer({"1"});
  EXPECT_EQ(formula_value(rig.io, rig.store, nested), -4);

  std::string sum = "x";
  for (int i = 0; i < 100000; ++i) sum += "+1";
  EXPECT_EQ(formula_value(rig.io, rig.store, sum), 100001);

  std::string negations;
  for (int i = 0; i < kDepth; ++i) negations += "-(";
  EXPECT_EQ(formula_value(rig.io, rig.store, negations + "5" + std::string(kDepth, ')')), 5);
  EXPECT_TRUE(rig.values().empty());
  EXPECT_TRUE(rig.store.convstack.empty());
}

}  // namespace
}  // namespace vur
