// Why a formula or a relational expression gave no value: what the evaluation met when it gave
// up, for explanations after a consultation.
#pragma once

#include <string>

namespace vur {

struct EvaluationFault {
  enum class Kind {
    no_result,                // nothing left to give: an empty formula
    variable_without_number,  // name: the variable whose answer was not a number
    division_by_zero,         // name: "/"
    out_of_range,             // name: the operator whose result is too large for a double
    missing_operand,          // name: the operator that found too few values
    unknown_sign,             // name: a sign the evaluator does not know (a parenthesis too)
  };
  Kind kind = Kind::no_result;
  std::string name;
  bool operator==(const EvaluationFault&) const = default;
};

struct RelationFault {
  bool no_operator = false;  // the text holds no comparison sign at all
  bool right_side = false;   // the side whose formula failed
  EvaluationFault formula;
  bool operator==(const RelationFault&) const = default;
};

}  // namespace vur
