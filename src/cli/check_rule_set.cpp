#include "cli/check_rule_set.h"

#include <algorithm>

#include "cli/check_evidence.h"
#include "cli/check_graph.h"
#include "cli/check_nodes.h"
#include "cli/check_paths.h"

namespace vur::cli {

Findings check_read_rule_set(ReadRuleSet& read) {
  const RuleSetModel& model = read.model;
  Findings& out = read.findings;
  const LookAlikes look_alikes = find_look_alikes(model);
  find_dead_nodes(model, look_alikes, out);
  find_duplicate_rules(model, out);
  find_look_alike_nodes(model, look_alikes, out);
  find_cycles(model, out);
  find_evaluation_blowups(model, out);
  find_evidence_anomalies(model, out);
  find_repeated_paths(model, out);
  find_futile_questions(model, out);
  std::stable_sort(out.begin(), out.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return std::move(out);
}

Findings check_rule_text(std::string_view text) {
  ReadRuleSet read = read_rule_set(text);
  return check_read_rule_set(read);
}

Findings check_rule_bytes(std::string_view bytes) {
  ReadRuleSet read = read_rule_bytes(bytes);
  return check_read_rule_set(read);
}

}  // namespace vur::cli
