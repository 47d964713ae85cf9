// Relational expressions with the values of their variables given by a script: both sides
// compared, the left one asked first, definitions substituted, and the pieces (the split at the
// sign, the comparison, the substitution) on their own.
#include "engine/formula/relation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "formula_script.h"
#include "support/files.h"

namespace vur {
namespace {

using test::cp;
using test::FormulaScript;
using test::Recorded;

// A result of 1 means the relation holds, -1 that it does not, and none that a side had no value.
// left_on_stack lists the value stack from the top.
struct RelationCase {
  std::string expression;  // UTF-8
  test::GivenValues values;
  std::optional<double> result;
  std::vector<std::string> told;  // "var x" and "reuse x", in order
  std::vector<std::pair<std::string, std::string>> definitions = {};
  std::vector<double> left_on_stack = {};
};

// The expression's value by its form, converted once for all its evaluations.
std::optional<double> value_by_form(RelationForms& forms, FormulaScript& script,
                                    std::string_view text) {
  RelationRun run(forms.of(script.store, script.store, text));
  // run returns true when it needs an answer for the variable named by asked_for, and goes on from
  // there once give has passed one in, even an answer of none. For "x*2 > x+1" the body runs once;
  // the second x is a reuse.
  while (run.run(script.io, script.store))
    run.give(script.store, script.io.variable_value(run.asked_for()));
  return run.holds();
}

// Each case evaluated from its text, and from its form, which the forms keep for every later
// evaluation of the same text.
void run_cases(const std::vector<RelationCase>& cases) {
  for (const RelationCase& c : cases) {
    SCOPED_TRACE(c.expression);
    const std::string text = cp(c.expression);
    // Both ways must agree in the result, in the order of questions and in what stays on the
    // stack, so each row is checked twice against the same expectations.
    for (const bool by_form : {false, true}) {
      SCOPED_TRACE(by_form ? "by its form" : "from its text");
      // A new script for each way: answers recorded by the first would turn "var x" into "reuse x"
      // in the second.
      FormulaScript script;
      // Definitions must be in the store before the expression is converted. Their order counts
      // when a name occurs twice: with k defined as 1 and then as 100, "k > 3" does not hold, so
      // the first one is used.
      for (const auto& [name, definition] : c.definitions)
        script.store.define.add_last(Define{cp(name), cp(definition)});
      script.give(c.values);
      RelationForms forms;
      EXPECT_EQ(by_form ? value_by_form(forms, script, text)
                        : relation_value(script.io, script.store, text),
                c.result);
      EXPECT_EQ(script.told(), c.told);
      EXPECT_EQ(script.values(), c.left_on_stack);
      EXPECT_TRUE(script.store.convstack.empty());
      // A row that gives more answers than the evaluation asks for fails here.
      EXPECT_TRUE(script.every_value_taken());
      if (!by_form) continue;
      // Values left over by the run, such as the 3 and 2 of "a<b<c", are dropped before the text
      // is converted again.
      script.store.clear_formula_stacks();
      const RelationForm& form = forms.of(script.store, script.store, text);
      // The lookup goes by content: a copy of the text at another address must lead to the same
      // stored form, not to a new conversion.
      EXPECT_EQ(&forms.of(script.store, script.store, std::string(text)), &form);
      // A fresh conversion shows that evaluating the stored form has not changed it.
      const RelationForm fresh = relation_form(script.store, script.store, text);
      EXPECT_EQ(std::tie(form.op, form.left, form.right),
                std::tie(fresh.op, fresh.left, fresh.right));
    }
  }
}

// The sign is cut out before either side is converted, so in "x<-3" the minus opens the right side
// and is unary. A run of signs that names no comparison gives -1, not none: "x => 5" does not hold
// for 7.
TEST(RelationValue, ComparesBothSidesLeftFirst) {
  run_cases({
      {"x >= 5", {{"x", 5}}, 1.0, {"var x"}},
      {"x > = 5", {{"x", 5}}, 1.0, {"var x"}},
      {"x >= 5", {{"x", 4.9999999}}, -1.0, {"var x"}},
      {"x = 5", {{"x", 4.9999999}}, 1.0, {"var x"}},
      {"x = 5", {{"x", 5.0000005}}, 1.0, {"var x"}},
      {"x = 5", {{"x", 5.000002}}, -1.0, {"var x"}},
      {"x <> 5", {{"x", 5}}, -1.0, {"var x"}},
      {"x == 5", {{"x", 5}}, -1.0, {"var x"}},
      {"x => 5", {{"x", 7}}, -1.0, {"var x"}},
      {"x <= 5", {{"x", 5}}, 1.0, {"var x"}},
      {"x < 5", {{"x", 5}}, -1.0, {"var x"}},
      {"a+b = c", {{"a", 1}, {"b", 2}, {"c", 3}}, 1.0, {"var a", "var b", "var c"}},
      {"-x < -1", {{"x", 2}}, 1.0, {"var x"}},
      {"x<-3", {{"x", -4}}, 1.0, {"var x"}},
      {"x*2 > x+1", {{"x", 3}}, 1.0, {"var x", "reuse x"}},
      {"Вес > вес - 1", {{"вес", 70}}, 1.0, {"var вес", "reuse вес"}},
      // The value left over by the left side stays on the stack; the right side pushes its own.
      {"(1)(2) = 2", {}, 1.0, {}, {}, {1}},
      // Numbers in a formula count with eleven significant digits.
      {"2.000000000001 > 2", {}, -1.0, {}},
      {"123456789.123456789 = 123456789.12", {}, 1.0, {}},
      {"2.0000000001 > 2", {}, 1.0, {}},
  });
}

// "a<b<c" is cut at the first "<", which leaves "b<c" as the right side. There "<" is an operator
// nothing can apply, so b and c stay on the stack as 3 over 2, while the 1 of a was already taken
// off.
TEST(RelationValue, FailsWhenASideHasNoValue) {
  run_cases({
      {"5", {}, std::nullopt, {}},
      {"x", {{"x", 1}}, std::nullopt, {"var x"}},
      {"> 5", {}, std::nullopt, {}},
      {"x >", {{"x", 1}}, std::nullopt, {"var x"}},
      {"a<b<c",
       {{"a", 1}, {"b", 2}, {"c", 3}},
       std::nullopt,
       {"var a", "var b", "var c"},
       {},
       {3, 2}},
      // A failed left side ends it before the right side asks anything.
      {"x > y", {{"x", std::nullopt}}, std::nullopt, {"var x"}},
      {"x/0 > 1", {{"x", 1}}, std::nullopt, {"var x"}},
      {"", {}, std::nullopt, {}},
  });
}

// Definitions match case and all, before variable names are lower-cased: "Индекс" misses the
// definition of "индекс" and is asked as a plain variable. Without the added parentheses "5 - d"
// would become "5--a", whose second minus is binary and lacks an operand, and "2*d" would give
// 2*3+1 = 7.
TEST(RelationValue, SubstitutesDefinitionsByExactNameInOnePass) {
  run_cases({
      {"k > 3", {{"a", 2}}, 1.0, {"var a"}, {{"k", "a * 2"}}},
      {"k > 3", {{"k", 1}}, -1.0, {"var k"}, {{"K", "a * 2"}}},
      // The text of k names m, but inserted text is not scanned again: m is asked.
      {"k > 3", {{"m", 4}}, 1.0, {"var m"}, {{"k", "m+1"}, {"m", "5"}}},
      {"k > 3", {}, -1.0, {}, {{"k", "1"}, {"k", "100"}}},
      // Only whole tokens match.
      {"kk > 3", {{"kk", 4}}, 1.0, {"var kk"}, {{"k", "1"}}},
      // The parentheses keep the definition whole: 5-(-a), 2*(a+1).
      {"5 - d = 8", {{"a", 3}}, 1.0, {"var a"}, {{"d", "-a"}}},
      {"2*d = 8", {{"a", 3}}, 1.0, {"var a"}, {{"d", "a + 1"}}},
      {"индекс >= 20",
       {{"вес", 80}, {"рост", 2}},
       1.0,
       {"var вес", "var рост", "reuse рост"},
       {{"индекс", "вес/(рост*рост)"}}},
      {"Индекс >= 20", {{"индекс", 1}}, -1.0, {"var индекс"}, {{"индекс", "вес/(рост*рост)"}}},
      {"k = k", {{"a", 2}}, 1.0, {"var a", "reuse a"}, {{"k", "a"}}},
  });
}

// An answer of none is not recorded, so the second evaluation asks for x again and gets 3.
TEST(RelationValue, AnswersCarryOverToLaterExpressions) {
  FormulaScript script;
  script.give({{"x", std::nullopt}, {"x", 3}});
  EXPECT_EQ(relation_value(script.io, script.store, "x > 1"), std::nullopt);
  EXPECT_EQ(relation_value(script.io, script.store, "x > 1"), 1.0);
  // Clearing the stacks keeps the recorded answers: "X < 10" below reuses the 3.
  script.store.clear_formula_stacks();
  EXPECT_EQ(relation_value(script.io, script.store, "X < 10"), 1.0);
  EXPECT_EQ(script.told(), (std::vector<std::string>{"var x", "var x", "reuse x"}));
  EXPECT_EQ(script.recorded(), (Recorded{{"x", 3}}));
}

// A form holds converted text and no answers. Those are in the store, so x is asked once for all
// three evaluations, and the right side of "x > 5" is kept as the postfix text "5 ".
TEST(RelationForms, EachTextHasItsOwnForm) {
  FormulaScript script;
  script.give({{"x", 3}});
  RelationForms forms;
  EXPECT_EQ(value_by_form(forms, script, "x > 1"), 1.0);
  EXPECT_EQ(value_by_form(forms, script, "x > 5"), -1.0);
  EXPECT_EQ(value_by_form(forms, script, "x > 1"), 1.0);
  EXPECT_EQ(forms.of(script.store, script.store, "x > 5").right, "5 ");
  EXPECT_EQ(script.told(), (std::vector<std::string>{"var x", "reuse x", "reuse x"}));
}

// The whole run of signs is taken without checking that it means anything, as with "=>=<". Later
// signs stay in the right part, and text without a sign becomes the left part with the other two
// empty.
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
  // Blanks have to go before the split: in "> =" the run of signs would otherwise end at ">" and
  // leave "=" to the right side.
  EXPECT_EQ(squeeze_blanks(" x \t> =\r\n5 "), "x>=5");
}

// The tolerance lies around a millionth, with the bound itself outside: a difference of 5e-7
// counts as equal, 1e-6 against 0 does not. The other comparisons are exact, so 4.9999999 equals 5
// for "=" yet fails ">=".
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

// Names are compared token by token, so k1 is left alone although it begins with k. A name with a
// blank, like "my var", is never a single token; definition_text finds it by the full name, but
// expansion does not.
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
