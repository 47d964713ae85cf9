// The rule-entry command (main menu item 4): rules of the four kinds, then definitions, terminal
// nodes and hypothesis nodes, all appended to what is already in memory.
#pragma once

#include <array>

#include "screen/context.h"

namespace vur {

void enter_rules(Context& ctx);

// The answers to the four rule-section questions: simple, AND, OR, relational expression.
using RuleSections = std::array<bool, 4>;
// True when at least one rule section was answered Да.
bool any_rule_section_chosen(const RuleSections& sections);

}  // namespace vur
