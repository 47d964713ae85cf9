// Backward chaining: the certainty of a node from the rules that conclude it and, for a terminal
// node, from the user's answer (asked once per consultation).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "screen/context.h"

namespace vur {

// The combined certainty of the node; none when nothing gave it a value. A node whose evaluation
// is already under way further up the chain (a rule set that depends on itself) gives no value at
// the inner occurrence. The chaining keeps its own stack, so a chain of any depth is safe.
std::optional<double> evaluate_node(Context& ctx, const std::string& node);

// The values of the node in this order: its simple, AND, OR and relational rules, each in rule
// table order, then its remembered or asked answer when it is a terminal node.
std::vector<double> node_values(Context& ctx, const std::string& node);

// Puts the question for a terminal node until an answer gives a certainty (recorded as evidence).
double ask_terminal_node(Context& ctx, const std::string& node);

}  // namespace vur
