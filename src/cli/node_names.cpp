#include "cli/node_names.h"

namespace vur::cli {

bool is_hypothesis(const FactStore& store, std::string_view node) {
  for (const HypotesisNode& h : store.hypotesis_node)
    if (h.text == node) return true;
  return false;
}

bool names_a_node(const FactStore& store, std::string_view node) {
  if (is_hypothesis(store, node) || store.is_terminal(node)) return true;
  for (const Rule& rule : store.vur)
    if (rule.conclusion == node || (rule.kind != "f" && rule.premise1 == node) ||
        ((rule.kind == "a" || rule.kind == "o") && rule.premise2 == node))
      return true;
  return false;
}

}  // namespace vur::cli
