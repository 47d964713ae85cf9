// The questions for the variables of a formula as the consultation window shows them: each
// question, the typed answer and an empty line, the notice of every reuse, and nothing after an
// answer that is no number. The arithmetic itself is the engine's (its own tests, with a script).
#include "engine/formula/formula_eval.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formula_rig.h"

namespace vur {
namespace {

using test::asked;
using test::concat;
using test::cp;
using test::FormulaRig;
using test::kReuse;
using test::padded;
using test::question;

TEST(VariableQuestionWindow, ShowsEachQuestionItsAnswerAndEveryReuse) {
  struct Case {
    std::string formula;               // UTF-8
    std::vector<std::string> answers;  // typed, in order
    std::optional<double> result;
    std::vector<std::string> rows;  // the window afterwards
  };
  const Case cases[] = {
      {"2+3*4", {}, 14, {}},
      {"x*x", {"3"}, 9, concat({asked("x", "3"), {kReuse}})},
      {"a-b", {"10", "4"}, 6, concat({asked("a", "10"), asked("b", "4")})},
      {"x+x*x", {"2"}, 6, concat({asked("x", "2"), {kReuse, kReuse}})},
      // The name as the engine asks it: lower-cased.
      {"ВЕС/(Рост*рост)",
       {"80", "2"},
       20,
       concat({asked("вес", "80"), asked("рост", "2"), {kReuse}})},
      {"5+x/(y-y)", {"1", "3"}, std::nullopt, concat({asked("x", "1"), asked("y", "3"), {kReuse}})},
      // The second question is never put once the first answer fails.
      {"x+y", {"abc"}, std::nullopt, {question("x"), "abc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    FormulaRig rig;
    rig.answer(c.answers);
    EXPECT_EQ(formula_value(rig.io, rig.store, cp(c.formula)), c.result);
    EXPECT_EQ(rig.transcript(), padded(c.rows)) << test::screen_dump(rig.grid());
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
  }
}

TEST(VariableQuestionWindow, AcceptsOnlyPlainNumbersAndRecordsNothingElse) {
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

TEST(VariableQuestionWindow, LaterFormulasShowTheReuseAndTheQuestionAgainAfterAFailedAnswer) {
  FormulaRig rig;
  rig.answer({"x", "2", "3"});
  EXPECT_EQ(formula_value(rig.io, rig.store, "price*2"), std::nullopt);
  EXPECT_EQ(formula_value(rig.io, rig.store, "Price*2"), 4);
  EXPECT_EQ(formula_value(rig.io, rig.store, "PRICE+q"), 5);
  EXPECT_EQ(
      rig.transcript(),
      padded(concat({{question("price"), "x"}, asked("price", "2"), {kReuse}, asked("q", "3")})));
}

}  // namespace
}  // namespace vur
