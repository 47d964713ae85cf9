#include "cli/check_rule_set.h"

#include <algorithm>

#include "cli/check_graph.h"
#include "cli/check_nodes.h"
#include "cli/check_reader.h"

namespace vur::cli {

Findings check_rule_text(std::string text) {
  ReadRuleSet read = read_rule_set(text);
  std::string().swap(text);
  Findings& out = read.findings;
  find_dead_nodes(read.model, out);
  find_duplicate_rules(read.model, out);
  find_look_alike_nodes(read.model, out);
  find_cycles(read.model, out);
  find_evaluation_blowups(read.model, out);
  std::stable_sort(out.begin(), out.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return std::move(out);
}

}  // namespace vur::cli
