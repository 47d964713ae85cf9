// The variables the formulas of a rule set ask for, found from the texts alone.
#pragma once

#include <set>
#include <string>

#include "engine/kb/fact_store.h"

namespace vur::cli {

// The lower-cased names (CP866) of every variable of every relational rule, read as the
// evaluation reads the expression: blanks dropped, the two sides split at the relational sign,
// definitions substituted.
std::set<std::string> formula_variables(const FactStore& store);

}  // namespace vur::cli
