// Why a relational expression gives no value: the side, the cause and the name the evaluation
// gave up on, next to expressions that do give a value (whose fault is left alone).
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "engine/formula/relation.h"
#include "engine/infer/scripted_io.h"

namespace vur {
namespace {

using Kind = EvaluationFault::Kind;

struct Case {
  const char* expression;
  std::map<std::string, std::optional<double>> variables;  // one answer each; none: no number
  std::optional<double> holds;
  RelationFault fault;  // when holds is none
};

TEST(RelationFault, SaysWhereAndWhyTheEvaluationGaveUp) {
  const Case cases[] = {
      {"x / y > 1",
       {{"x", 1}, {"y", 0}},
       std::nullopt,
       {false, false, {Kind::division_by_zero, "/"}}},
      {"1 < x / (y - y)",
       {{"x", 1}, {"y", 2}},
       std::nullopt,
       {false, true, {Kind::division_by_zero, "/"}}},
      {"a + b = 3",
       {{"a", std::nullopt}},
       std::nullopt,
       {false, false, {Kind::variable_without_number, "a"}}},
      {"2 < b",
       {{"b", std::nullopt}},
       std::nullopt,
       {false, true, {Kind::variable_without_number, "b"}}},
      {"x * x * x > 1", {{"x", 1e200}}, std::nullopt, {false, false, {Kind::out_of_range, "*"}}},
      {"x + > 1", {{"x", 1}}, std::nullopt, {false, false, {Kind::missing_operand, "+"}}},
      {"a & b > 1", {{"a", 1}, {"b", 1}}, std::nullopt, {false, false, {Kind::unknown_sign, "&"}}},
      {"> 5", {}, std::nullopt, {false, false, {Kind::no_result, ""}}},
      {"x >", {{"x", 1}}, std::nullopt, {false, true, {Kind::no_result, ""}}},
      {"5", {}, std::nullopt, {true, true, {Kind::no_result, ""}}},
      {"x / 2 >= 1", {{"x", 2}}, 1.0, {}},
      {"0 / x = 0", {{"x", 3}}, 1.0, {}},
      {"x <> 1", {{"x", 1}}, -1.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    FactStore store;
    test::ScriptedIo io;
    for (const auto& [name, value] : c.variables) io.variables[name].push_back(value);
    RelationFault fault;
    EXPECT_EQ(relation_value(io, store, c.expression, &fault), c.holds);
    EXPECT_EQ(fault, c.fault);
  }
}

}  // namespace
}  // namespace vur
