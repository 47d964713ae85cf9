// Checks over the graph of the rules, from each conclusion to its premises: cycles, and how often
// one consultation would evaluate each node. Both are linear in the number of rules, and read the
// model only: safe on several threads at once.
#pragma once

#include <cstdint>
#include <vector>

#include "cli/finding_list.h"
#include "cli/rule_set_model.h"

namespace vur::cli {

// Evaluations of one node in one consultation above which the rule set is reported.
inline constexpr std::uint64_t kEvaluationLimit = 10'000;

// One cycle per group of nodes that depend on each other, named in the order of the rules, at
// the line of the rule that closes it.
void find_cycles(const RuleSetModel& model, FindingList& out);

// A node that is not kept between uses is evaluated afresh at each one, so the number of
// evaluations of a node is the number of paths to it from the hypotheses. Reported at the nodes
// where the count ends above the limit: those that no node above the limit depends on further.
void find_evaluation_blowups(const RuleSetModel& model, FindingList& out,
                             std::uint64_t limit = kEvaluationLimit);

// The strongly connected part of the rule graph each node belongs to: two nodes share a number
// when each depends on the other through the rules. A node on no cycle has a number of its own.
std::vector<std::uint32_t> rule_graph_components(const RuleSetModel& model);

}  // namespace vur::cli
