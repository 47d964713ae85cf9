// Formulas that the evaluator would give up on, found without evaluating them, and the place
// named for each. Every case is also run through the evaluator itself, so the check can never
// drift from what a consultation does.
#include "cli/check_formula.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/formula/formula_eval.h"
#include "engine/formula/relation.h"
#include "engine/infer/scripted_io.h"
#include "platform/cp866.h"
#include "support/files.h"

namespace vur::cli {
namespace {

using test::cp;

struct Expected {
  std::size_t position;
  std::string reason;  // UTF-8
};

std::optional<Expected> shown(const std::optional<FormulaFault>& fault) {
  if (!fault) return std::nullopt;
  return Expected{fault->position, cp866::to_utf8(fault->reason)};
}

bool operator==(const Expected& a, const Expected& b) {
  return a.position == b.position && a.reason == b.reason;
}
std::ostream& operator<<(std::ostream& os, const Expected& e) {
  return os << e.position << ": " << e.reason;
}

// Every variable the cases use already has a value, so the evaluator asks nothing.
struct AnsweredRig {
  FactStore store;
  test::ScriptedIo io;  // any question it gets fails the test
  AnsweredRig() {
    for (const char* name : {"a", "b", "c", "x", "ab", "k"}) store.varvalue.add_last({name, 2});
  }
};

struct FormulaCase {
  std::string formula;
  std::optional<Expected> fault;
};

TEST(CheckFormula, FindsWhereTheEvaluatorWouldGiveUp) {
  const std::string huge(400, '9');
  const std::vector<FormulaCase> cases = {
      {"a+b*c", std::nullopt},
      {"2*-3", std::nullopt},
      {"-(x-1)", std::nullopt},
      // Odd but evaluable: extra operands stay on the value stack, "~" acts anywhere.
      {"(2)(3)", std::nullopt},
      {"2~3", std::nullopt},
      {"2(+3)", std::nullopt},
      {"", Expected{1, "формула пуста"}},
      {"   ", Expected{1, "формула пуста"}},
      {"2+", Expected{2, "знаку \"+\" не хватает операнда"}},
      {"+2", Expected{1, "знаку \"+\" не хватает операнда"}},
      {"2+-3", Expected{2, "знаку \"+\" не хватает операнда"}},
      // Positions count the text as written, blanks included.
      {"a b +", Expected{5, "знаку \"+\" не хватает операнда"}},
      {"-", Expected{1, "минусу не хватает операнда"}},
      {"((a)", Expected{1, "скобка \"(\" не закрыта"}},
      {"2 * (3 + x", Expected{5, "скобка \"(\" не закрыта"}},
      {"a)", Expected{2, "скобка \")\" не открыта"}},
      {"a^2", Expected{2, "неизвестный знак \"^\""}},
      {"a & b", Expected{3, "неизвестный знак \"&\""}},
      {huge + "+1", Expected{1, "число \"" + huge + "\" слишком велико"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(formula_fault(c.formula)), c.fault) << c.formula;
    AnsweredRig rig;
    EXPECT_EQ(formula_value(rig.io, rig.store, c.formula).has_value(), !c.fault) << c.formula;
  }
}

struct RelationCase {
  std::string expression;
  std::optional<Expected> fault;
  std::optional<std::string> unknown_operator = std::nullopt;
};

TEST(CheckFormula, RelationsNeedASignAndTwoEvaluableSides) {
  const std::vector<RelationCase> cases = {
      {"x >= 5", std::nullopt},
      {"x > = 5", std::nullopt},
      {"-x < -1", std::nullopt},
      {"5", Expected{2, "нет знака сравнения"}},
      {"> 5", Expected{1, "левая часть пуста"}},
      {"x >", Expected{4, "правая часть пуста"}},
      {"(x > 1", Expected{1, "левая часть: скобка \"(\" не закрыта"}},
      {"x > 2 +", Expected{7, "правая часть: знаку \"+\" не хватает операнда"}},
      // A second sign stays in the right side, where it cannot be evaluated.
      {"a<b<c", Expected{4, "правая часть: неизвестный знак \"<\""}},
      // Never true, but evaluated all the same.
      {"x <> 5", std::nullopt, "<>"},
      {"x == 5", std::nullopt, "=="},
  };
  for (const auto& c : cases) {
    const RelationCheck check = check_relation(c.expression);
    EXPECT_EQ(shown(check.fault), c.fault) << c.expression;
    EXPECT_EQ(check.unknown_operator, c.unknown_operator) << c.expression;
    AnsweredRig rig;
    EXPECT_EQ(relation_value(rig.io, rig.store, c.expression).has_value(), !c.fault)
        << c.expression;
  }
}

// A definition stands in parentheses where it is used, and is checked so.
TEST(CheckFormula, DefinitionsAreCheckedAsTheyAreUsed) {
  const std::vector<FormulaCase> cases = {
      {"a * 2", std::nullopt},
      {"a)(b", std::nullopt},
      {"(a", Expected{1, "скобка \"(\" не закрыта"}},
      {"a+", Expected{2, "знаку \"+\" не хватает операнда"}},
      {"", Expected{1, "формула пуста"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(definition_fault(c.formula)), c.fault) << c.formula;
    AnsweredRig rig;
    rig.store.define.add_last({"d", c.formula});
    EXPECT_EQ(relation_value(rig.io, rig.store, "d > 0").has_value(), !c.fault) << c.formula;
  }
}

}  // namespace
}  // namespace vur::cli

namespace vur::cli {
namespace {

// A fault on the parentheses a definition is used in points at the bracket the user wrote.
TEST(CheckFormula, DefinitionBracketsArePlacedInTheTextAsWritten) {
  const std::vector<FormulaCase> cases = {
      {"a + (b", Expected{5, "скобка \"(\" не закрыта"}},
      {"a + b)", Expected{6, "скобка \")\" не открыта"}},
      {"  (a * (b + c)", Expected{3, "скобка \"(\" не закрыта"}},
      // Past the first ")" that closes them, a ")" of the text is named as it stands.
      {"a) + b)", Expected{7, "скобка \")\" не открыта"}},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(definition_fault(c.formula)), c.fault) << c.formula;
}

TEST(CheckFormula, NumbersGluedToNamesAndDivisionsByZeroAreNoted) {
  struct Case {
    std::string formula;
    std::vector<std::string> glued;  // "position number name"
    std::optional<std::size_t> zero_division;
  };
  const std::vector<Case> cases = {
      {"x > 2x", {"5 2 x"}, std::nullopt},
      {"3km + 2 y", {"1 3 km"}, std::nullopt},
      {"x / 0", {}, 3},
      {"x / -(0.0) + 1", {}, 3},
      {"x / 0.5 > 1e-3", {}, std::nullopt},
      {"2 * x / y2", {}, std::nullopt},
      {"x/10", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    const FormulaNotes notes = formula_notes(c.formula);
    std::vector<std::string> glued;
    for (const auto& g : notes.glued)
      glued.push_back(std::to_string(g.position) + " " + g.number + " " + g.name);
    EXPECT_EQ(glued, c.glued) << c.formula;
    EXPECT_EQ(notes.zero_division, c.zero_division) << c.formula;
  }
}

}  // namespace
}  // namespace vur::cli
