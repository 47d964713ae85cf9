// The condition of a relational rule as an interval of one variable, for the checks that compare
// conditions. Reads its argument only: safe on several threads at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vur::cli {

// Where a relational rule's condition holds, for conditions of the form NAME SIGN NUMBER (or
// NUMBER SIGN NAME) with one of <, >, <=, >=; none for any other condition.
struct Condition {
  std::string variable;  // lower-cased, CP866
  double low = 0;        // -infinity when unbounded
  double high = 0;       // +infinity when unbounded
  bool low_closed = false;
  bool high_closed = false;
};
std::optional<Condition> simple_condition(std::string_view expression);

}  // namespace vur::cli
