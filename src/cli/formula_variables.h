// The variables the formulas of a rule set ask for, found from the texts alone, and the forms the
// consultation evaluates.
// Not for several threads on one store at once: the first lookup builds the store's index of
// definitions.
#pragma once

#include <set>
#include <string>

#include "engine/formula/relation.h"
#include "engine/kb/fact_store.h"

namespace vur::cli {

// The lower-cased names (CP866) of every variable of every relational rule, read as the
// evaluation reads the expression: blanks dropped, the two sides split at the relational sign,
// definitions substituted.
std::set<std::string> formula_variables(const FactStore& store);

// The forms of the relational expressions of the store's rules, each converted once, as the
// consultation converts them.
RelationForms relation_forms(const FactStore& store);

// Both at once, in one pass over the rules: each expression is read and its definitions
// substituted once for the two.
struct FormulaFacts {
  std::set<std::string> variables;
  RelationForms forms;
};
FormulaFacts formula_facts(const FactStore& store);

}  // namespace vur::cli
