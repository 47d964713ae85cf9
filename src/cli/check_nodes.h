// Checks of the nodes one by one: what can never get a value, what is never used, rules that
// repeat another, and node texts that differ only where a reader cannot see it. Each reads the
// model only: safe on several threads at once over one model.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/finding_list.h"
#include "cli/rule_set_model.h"

namespace vur::cli {

// Node texts that differ only in letter case, blanks at the ends or Latin letters standing for
// look-alike Cyrillic ones: nodes are matched byte for byte, so such a typo makes two nodes.
struct LookAlikes {
  // Each later node with the earliest node of its key, in the order of their keys' hashes;
  // typos are left out.
  std::vector<std::pair<NodeId, NodeId>> pairs;
  // A premise that nothing concludes or asks, with the node it looks like that does get a
  // value: one typo, reported once.
  std::unordered_map<NodeId, NodeId> typo_of;
  // The nodes typos are of, by the premise that looks like them.
  std::unordered_map<NodeId, NodeId> typo_target;
};
LookAlikes find_look_alikes(const RuleSetModel& model);

// A hypothesis that no rule concludes and that is not asked; a premise that no rule concludes
// and that is not asked; a terminal node that no rule uses. A premise that is a typo of a node
// gives one finding at the premise's line instead.
void find_dead_nodes(const RuleSetModel& model, const LookAlikes& look_alikes, FindingList& out);
// The same in two halves that may run in parts on several threads: the premises of the rules
// [from, to), and the hypotheses and terminal nodes among the nodes [from, to).
void find_dead_premises(const RuleSetModel& model, const LookAlikes& look_alikes, std::size_t from,
                        std::size_t to, FindingList& out);
void find_unused_nodes(const RuleSetModel& model, const LookAlikes& look_alikes, NodeId from,
                       NodeId to, FindingList& out);

// Rules equal in all eight fields: the value of such a rule is combined into its conclusion
// twice. Sorted, not compared pairwise.
void find_duplicate_rules(const RuleSetModel& model, FindingList& out);
// The same for the conclusions [from, to), and for the rules of unknown kinds (which have no
// conclusion node) when unknown_kinds: parts that may run on several threads.
void find_duplicate_rules(const RuleSetModel& model, NodeId from, NodeId to, bool unknown_kinds,
                          FindingList& out);

// One finding for each later node of a look-alike pair, at its first line.
void find_look_alike_nodes(const RuleSetModel& model, const LookAlikes& look_alikes,
                           FindingList& out);

// The key under which look-alike texts meet: blanks at the ends dropped, Latin look-alikes turned
// into their Cyrillic letters, then everything in small letters.
std::string look_alike_key(std::string_view text);
void append_look_alike_key(std::string& out, std::string_view text);

}  // namespace vur::cli
