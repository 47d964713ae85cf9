// What a text given on the command line or by a host names in a rule set.
#pragma once

#include <string_view>

#include "engine/kb/fact_store.h"

namespace vur::cli {

bool is_hypothesis(const FactStore& store, std::string_view node);
// A hypothesis, a terminal node, or the conclusion or a premise node of a rule.
bool names_a_node(const FactStore& store, std::string_view node);

}  // namespace vur::cli
