// Backward chaining: the certainty of a node from the rules that conclude it and, for a terminal
// node, from the user's answer (asked once per consultation through the consultation interface).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/kb/fact_store.h"
#include "engine/seam/consultation_io.h"

namespace vur {

// The combined certainty of the node; none when nothing gave it a value. A node whose evaluation
// is already under way further up the chain (a rule set that depends on itself) gives no value at
// the inner occurrence. The chaining keeps its own stack, so a chain of any depth is safe.
// When a call of io throws ConsultationStopped, the consultation tables and the formula stacks
// are emptied before it passes on.
std::optional<double> evaluate_node(FactStore& store, ConsultationIo& io, std::string_view node);
// The same, counting its rule evaluations on from rule_evaluations (for progress calls that run
// on over several calls, as over the hypotheses of one consultation).
std::optional<double> evaluate_node(FactStore& store, ConsultationIo& io, std::string_view node,
                                    std::size_t& rule_evaluations);

// The values of the node in this order: its simple, AND, OR and relational rules, each in rule
// table order, then its remembered or asked answer when it is a terminal node.
std::vector<double> node_values(FactStore& store, ConsultationIo& io, std::string_view node);

}  // namespace vur
