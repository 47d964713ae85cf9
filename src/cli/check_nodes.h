// Checks of the nodes one by one: what can never get a value, and what is never used.
#pragma once

#include "cli/check_findings.h"
#include "cli/rule_set_model.h"

namespace vur::cli {

// A hypothesis that no rule concludes and that is not asked; a premise that no rule concludes
// and that is not asked; a terminal node that no rule uses.
void find_dead_nodes(const RuleSetModel& model, Findings& out);

// Rules equal in all eight fields: the value of such a rule is combined into its conclusion
// twice. Sorted, not compared pairwise.
void find_duplicate_rules(const RuleSetModel& model, Findings& out);

// Node texts that differ only in letter case, blanks at the ends or Latin letters standing for
// look-alike Cyrillic ones: nodes are matched byte for byte, so such a typo makes two nodes.
void find_look_alike_nodes(const RuleSetModel& model, Findings& out);

// The key under which look-alike texts meet: blanks at the ends dropped, Latin look-alikes turned
// into their Cyrillic letters, then everything in small letters.
std::string look_alike_key(std::string_view text);

}  // namespace vur::cli
