/*
 * Looks a text up by exact comparison, trying the hypotheses first, then the terminals, and
 * scanning the rules only when both fail.
 */
#include "cli/node_names.h"

#include "engine/kb/rule_kind.h"

namespace vur::cli {

bool is_hypothesis(const FactStore& store, std::string_view node) {
  for (const HypotesisNode& h : store.hypotesis_node)
    if (h.text == node) return true;
  return false;
}

bool names_a_node(const FactStore& store, std::string_view node) {
  if (is_hypothesis(store, node) || store.is_terminal(node)) return true;
  // A relational rule counts by its conclusion but not by its first premise.
  for (const Rule& rule : store.vur)
    if (rule.conclusion == node || (!is_relational(rule) && rule.premise1 == node) ||
        (has_two_premises(rule) && rule.premise2 == node))
      return true;
  return false;
}

}  // namespace vur::cli
