// Paths from a question to a hypothesis, counted over the rule graph without running it: the
// answer to a terminal node reaches a hypothesis once per path, and each time it is combined as
// if it were independent evidence. Reads the model only: safe on several threads at once.
#pragma once

#include <cstddef>

#include "cli/finding_list.h"
#include "cli/rule_set_model.h"

namespace vur::cli {

// How much of the graph the count may look at: below a hypothesis whose rules reach more nodes
// than max_nodes nothing is counted (its evaluation count is reported instead), and the count
// stops for good once max_work node visits have been spent.
struct PathLimits {
  std::size_t max_nodes = 4096;
  std::size_t max_work = std::size_t{4} << 20;
};

// For each hypothesis and each terminal node below it by at least two paths: a warning at the
// terminal node's line naming the hypothesis, its line and the number of paths. A hypothesis
// whose rules hold a cycle is passed over (the cycle is reported on its own).
void find_repeated_paths(const RuleSetModel& model, FindingList& out,
                         const PathLimits& limits = {});

}  // namespace vur::cli
