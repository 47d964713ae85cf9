/*
 * Keeps the rule and consultation tables and answers lookups over them through caches built on
 * demand. Each cache remembers the table versions it was built from and is rebuilt by the first
 * lookup that finds them changed, so an edit of a table need not reset it. Node text hashes handed
 * in beforehand serve at most one index build, and only while both table versions still match.
 */
#include "engine/kb/fact_store.h"

#include <utility>

namespace vur {

namespace {
// The NUL keeps kind and conclusion apart: without it "a" with "bc" and "ab" with "c" would share
// the key "abc".
std::string rule_key(std::string_view kind, std::string_view conclusion) {
  std::string key(kind);
  key += '\0';
  key += conclusion;
  return key;
}
}  // namespace

void FactStore::clear_knowledge_base() {
  // Goes first, while the rule texts that consultation copies borrow still exist.
  clear_consultation_state();
  vur.remove_all();
  terminal_node.remove_all();
  hypotesis_node.remove_all();
  define.remove_all();
  clear_formula_stacks();
}

void FactStore::append(FactStore&& other) {
  for_each_table([&](rul::Kind, auto table) { (this->*table).append(std::move(other.*table)); });
}

bool FactStore::empty() const {
  bool none = true;
  for_each_table([&](rul::Kind, auto table) { none = none && (this->*table).empty(); });
  return none;
}

bool FactStore::rule_set_empty() const {
  return vur.empty() && terminal_node.empty() && hypotesis_node.empty() && define.empty();
}

// The result refers into the cache and its pointers into vur, so it must not be held across a
// change of the rule table.
const std::vector<const Rule*>& FactStore::rules_for(const std::string& kind,
                                                     const std::string& conclusion) const {
  if (rule_index_.version != vur.version()) {
    rule_index_.map.clear();
    for (const Rule& r : vur) rule_index_.map[rule_key(r.kind.str(), r.conclusion)].push_back(&r);
    rule_index_.version = vur.version();
  }
  static const std::vector<const Rule*> kNone;
  auto it = rule_index_.map.find(rule_key(kind, conclusion));
  return it == rule_index_.map.end() ? kNone : it->second;
}

bool FactStore::is_terminal(std::string_view node) const {
  const RuleIndex& index = rule_index();
  const NodeId id = index.find(node);
  return id != kNoNode && index.terminal(id);
}

void FactStore::keep_node_text_hashes(NodeTextHashes hashes) {
  kept_hashes_ = {std::move(hashes), vur.version(), terminal_node.version()};
}

NodeTextHashes FactStore::take_node_text_hashes() {
  KeptHashes kept = std::exchange(kept_hashes_, KeptHashes{});
  if (kept.rules_version != vur.version() || kept.terminals_version != terminal_node.version())
    return {};
  return std::move(kept.hashes);
}

const RuleIndex& FactStore::rule_index() const {
  if (node_index_.version != vur.version() || node_index_terminals_ != terminal_node.version()) {
    const bool hashed = kept_hashes_.rules_version == vur.version() &&
                        kept_hashes_.terminals_version == terminal_node.version();
    node_index_.map.build(vur, terminal_node, hashed ? &kept_hashes_.hashes : nullptr);
    // Used or outdated, the hashes are dropped once the build no longer needs them.
    kept_hashes_ = KeptHashes{};
    node_index_.version = vur.version();
    node_index_terminals_ = terminal_node.version();
  }
  return node_index_.map;
}

}  // namespace vur
