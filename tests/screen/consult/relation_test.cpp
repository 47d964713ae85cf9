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
using test::cp;
using test::FormulaRig;
using test::kReuse;
using test::padded;
using test::question;

struct RelationCase {
  std::string expression;            // UTF-8
  std::vector<std::string> answers;  // typed, in order
  std::optional<double> result;
  std::vector<std::string> rows;  // the window afterwards
  std::vector<std::pair<std::string, std::string>> definitions = {};
  std::vector<double> left_on_stack = {};
};

std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

void run_cases(const std::vector<RelationCase>& cases) {
  for (const RelationCase& c : cases) {
    SCOPED_TRACE(c.expression);
    FormulaRig rig;
    for (const auto& [name, text] : c.definitions)
      rig.store.define.add_last(Define{cp(name), cp(text)});
    rig.answer(c.answers);
    EXPECT_EQ(relation_value(rig.io, rig.store, cp(c.expression)), c.result);
    EXPECT_EQ(rig.transcript(), padded(c.rows)) << test::screen_dump(rig.grid());
    EXPECT_EQ(rig.values(), c.left_on_stack);
    EXPECT_TRUE(rig.store.convstack.empty());
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
  }
}

TEST(RelationValue, ComparesBothSidesLeftFirst) {
  run_cases({
      {"x >= 5", {"5"}, 1.0, asked("x", "5")},
      {"x > = 5", {"5"}, 1.0, asked("x", "5")},
      {"x >= 5", {"4.9999999"}, -1.0, asked("x", "4.9999999")},
      {"x = 5", {"4.9999999"}, 1.0, asked("x", "4.9999999")},
      {"x = 5", {"5.0000005"}, 1.0, asked("x", "5.0000005")},
      {"x = 5", {"5.000002"}, -1.0, asked("x", "5.000002")},
      {"x <> 5", {"5"}, -1.0, asked("x", "5")},
      {"x == 5", {"5"}, -1.0, asked("x", "5")},
      {"x => 5", {"7"}, -1.0, asked("x", "7")},
      {"x <= 5", {"5"}, 1.0, asked("x", "5")},
      {"x < 5", {"5"}, -1.0, asked("x", "5")},
      {"a+b = c",
       {"1", "2", "3"},
       1.0,
       concat({asked("a", "1"), asked("b", "2"), asked("c", "3")})},
      {"-x < -1", {"2"}, 1.0, asked("x", "2")},
      {"x<-3", {"-4"}, 1.0, asked("x", "-4")},
      {"x*2 > x+1", {"3"}, 1.0, concat({asked("x", "3"), {kReuse}})},
      {"Вес > вес - 1", {"70"}, 1.0, concat({asked("вес", "70"), {kReuse}})},
      // The value left over by the left side stays on the stack; the right side pushes its own.
      {"(1)(2) = 2", {}, 1.0, {}, {}, {1}},
      // Numbers in a formula count with eleven significant digits.
      {"2.000000000001 > 2", {}, -1.0, {}},
      {"123456789.123456789 = 123456789.12", {}, 1.0, {}},
      {"2.0000000001 > 2", {}, 1.0, {}},
  });
}

TEST(RelationValue, FailsWhenASideHasNoValue) {
  run_cases({
      {"5", {}, std::nullopt, {}},
      {"x", {"1"}, std::nullopt, asked("x", "1")},
      {"> 5", {}, std::nullopt, {}},
      {"x >", {"1"}, std::nullopt, asked("x", "1")},
      {"a<b<c",
       {"1", "2", "3"},
       std::nullopt,
       concat({asked("a", "1"), asked("b", "2"), asked("c", "3")}),
       {},
       {3, 2}},
      // A failed left side ends it before the right side asks anything.
      {"x > y", {"abc"}, std::nullopt, {question("x"), "abc"}},
      {"x/0 > 1", {"1"}, std::nullopt, asked("x", "1")},
      {"", {}, std::nullopt, {}},
  });
}

TEST(RelationValue, SubstitutesDefinitionsByExactNameInOnePass) {
  run_cases({
      {"k > 3", {"2"}, 1.0, asked("a", "2"), {{"k", "a * 2"}}},
      {"k > 3", {"1"}, -1.0, asked("k", "1"), {{"K", "a * 2"}}},
      // The text of k names m, but inserted text is not scanned again: m is asked.
      {"k > 3", {"4"}, 1.0, asked("m", "4"), {{"k", "m+1"}, {"m", "5"}}},
      {"k > 3", {}, -1.0, {}, {{"k", "1"}, {"k", "100"}}},
      // Only whole tokens match.
      {"kk > 3", {"4"}, 1.0, asked("kk", "4"), {{"k", "1"}}},
      // The parentheses keep the definition whole: 5-(-a), 2*(a+1).
      {"5 - d = 8", {"3"}, 1.0, asked("a", "3"), {{"d", "-a"}}},
      {"2*d = 8", {"3"}, 1.0, asked("a", "3"), {{"d", "a + 1"}}},
      {"индекс >= 20",
       {"80", "2"},
       1.0,
       concat({asked("вес", "80"), asked("рост", "2"), {kReuse}}),
       {{"индекс", "вес/(рост*рост)"}}},
      {"Индекс >= 20", {"1"}, -1.0, asked("индекс", "1"), {{"индекс", "вес/(рост*рост)"}}},
      {"k = k", {"2"}, 1.0, concat({asked("a", "2"), {kReuse}}), {{"k", "a"}}},
  });
}

TEST(RelationValue, AnswersCarryOverToLaterExpressions) {
  FormulaRig rig;
  rig.answer({"abc", "3"});
  EXPECT_EQ(relation_value(rig.io, rig.store, "x > 1"), std::nullopt);
  EXPECT_EQ(relation_value(rig.io, rig.store, "x > 1"), 1.0);
  rig.store.clear_formula_stacks();
  EXPECT_EQ(relation_value(rig.io, rig.store, "X < 10"), 1.0);
  EXPECT_EQ(rig.transcript(), padded(concat({{question("x"), "abc"}, asked("x", "3"), {kReuse}})));
  EXPECT_EQ(rig.recorded(), (std::vector<std::pair<std::string, double>>{{"x", 3}}));
}

TEST(SplitRelation, CutsAtTheFirstRunOfRelationalSigns) {
  struct Case {
    std::string text, left, op, right;
  };
  const std::vector<Case> cases = {
      {"a+b>=c", "a+b", ">=", "c"}, {"x<-3", "x", "<", "-3"},
      {"a<b<c", "a", "<", "b<c"},   {"x<>5", "x", "<>", "5"},
      {"x=>=<5", "x", "=>=<", "5"}, {"5", "5", "", ""},
      {">5", "", ">", "5"},         {"x>", "x", ">", ""},
      {"2e-3<1", "2e-3", "<", "1"}, {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SplitRelation parts = split_relation(c.text);
    EXPECT_EQ(parts.left, c.left);
    EXPECT_EQ(parts.op, c.op);
    EXPECT_EQ(parts.right, c.right);
  }
  EXPECT_EQ(squeeze_blanks(" x \t> =\r\n5 "), "x>=5");
}

TEST(CompareValues, OnlyEqualityHasATolerance) {
  struct Case {
    std::string op;
    double left, right, result;
  };
  const std::vector<Case> cases = {
      {"=", 5, 5.0000005, 1},   {"=", 5, 4.9999995, 1}, {"=", 5, 5.000002, -1},
      {"=", 1e-6, 0, -1},       {"=", 0, 0, 1},         {">", 5, 4.9999999, 1},
      {">", 5, 5, -1},          {"<", 4.9999999, 5, 1}, {"<", 5, 5, -1},
      {">=", 4.9999999, 5, -1}, {">=", 5, 5, 1},        {"<=", 5.0000001, 5, -1},
      {"<=", 5, 5, 1},          {"<>", 1, 2, -1},       {"<>", 1, 1, -1},
      {"==", 1, 1, -1},         {"=<", 1, 1, -1},       {"", 1, 1, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(compare_values(c.op, c.left, c.right), c.result)
        << c.left << " " << c.op << " " << c.right;
}

TEST(ExpandDefinitions, InsertsTheStoredTextAsItStands) {
  FactStore store;
  store.define.add_last(Define{"k", "a * 2"});
  store.define.add_last(Define{"my var", "9"});
  EXPECT_EQ(expand_definitions(store, "k+k1-k"), "(a * 2)+k1-(a * 2)");
  EXPECT_EQ(expand_definitions(store, "K"), "K");
  EXPECT_EQ(expand_definitions(store, "myvar"), "myvar");
  EXPECT_EQ(expand_definitions(store, ""), "");
  EXPECT_EQ(definition_text(store, "k"), "a * 2");
  EXPECT_EQ(definition_text(store, "my var"), "9");
  EXPECT_EQ(definition_text(store, "K"), std::nullopt);
}

}  // namespace
}  // namespace vur
