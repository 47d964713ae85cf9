// The questions of a relational expression as the consultation window shows them: the left side's
// first, a failed side ending them, the variables of a definition asked in its place. The
// comparison itself is the engine's (its own tests, with a script).
#include "engine/formula/relation.h"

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

TEST(RelationQuestionWindow, ShowsTheLeftSidesQuestionsFirst) {
  struct Case {
    std::string expression;            // UTF-8
    std::vector<std::string> answers;  // typed, in order
    std::optional<double> result;
    std::vector<std::string> rows;  // the window afterwards
    std::vector<std::pair<std::string, std::string>> definitions = {};
  };
  const Case cases[] = {
      {"x >= 5", {"4.9999999"}, -1.0, asked("x", "4.9999999")},
      {"a+b = c",
       {"1", "2", "3"},
       1.0,
       concat({asked("a", "1"), asked("b", "2"), asked("c", "3")})},
      {"x*2 > x+1", {"3"}, 1.0, concat({asked("x", "3"), {kReuse}})},
      // A failed left side ends it before the right side asks anything.
      {"x > y", {"abc"}, std::nullopt, {question("x"), "abc"}},
      {"индекс >= 20",
       {"80", "2"},
       1.0,
       concat({asked("вес", "80"), asked("рост", "2"), {kReuse}}),
       {{"индекс", "вес/(рост*рост)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    FormulaRig rig;
    for (const auto& [name, text] : c.definitions)
      rig.store.define.add_last(Define{cp(name), cp(text)});
    rig.answer(c.answers);
    EXPECT_EQ(relation_value(rig.io, rig.store, cp(c.expression)), c.result);
    EXPECT_EQ(rig.transcript(), padded(c.rows)) << test::screen_dump(rig.grid());
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
  }
}

TEST(RelationQuestionWindow, AnswersCarryOverToLaterExpressions) {
  FormulaRig rig;
  rig.answer({"abc", "3"});
  EXPECT_EQ(relation_value(rig.io, rig.store, "x > 1"), std::nullopt);
  EXPECT_EQ(relation_value(rig.io, rig.store, "x > 1"), 1.0);
  rig.store.clear_formula_stacks();
  EXPECT_EQ(relation_value(rig.io, rig.store, "X < 10"), 1.0);
  EXPECT_EQ(rig.transcript(), padded(concat({{question("x"), "abc"}, asked("x", "3"), {kReuse}})));
}

}  // namespace
}  // namespace vur
