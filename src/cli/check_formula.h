// Static checks of the formulas of relational rules and definitions: whether the evaluator would
// give up on them, found without asking for any variable.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vur::cli {

// Why a formula cannot be evaluated, and where: position is 1-based in the text as written.
struct FormulaFault {
  std::size_t position = 1;
  std::string reason;  // CP866
};

// The first fault the evaluator would meet in the formula; none when it gives a value for every
// value of its variables (division by zero aside).
std::optional<FormulaFault> formula_fault(std::string_view formula);

// A definition is used in parentheses, so it is checked so too.
std::optional<FormulaFault> definition_fault(std::string_view formula);

struct RelationCheck {
  std::optional<FormulaFault> fault;
  // A comparison sign that is never true ("<>", "=="): the relation still evaluates, to false.
  std::optional<std::string> unknown_operator;
};

RelationCheck check_relation(std::string_view expression);

// What evaluates but cannot give the value meant, in a formula or relation as written: a number
// glued to a name ("2x" is the two values 2 and x, one of them lost), and a division by a
// constant zero, which gives no value at all. Positions are 1-based in the text as written.
struct FormulaNotes {
  struct Glued {
    std::size_t position = 1;  // of the number
    std::string number;
    std::string name;
  };
  std::vector<Glued> glued;
  std::optional<std::size_t> zero_division;  // the position of the first "/" before a zero
};
FormulaNotes formula_notes(std::string_view text);

}  // namespace vur::cli
