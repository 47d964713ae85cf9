#include "engine/kb/rule_index.h"

#include <optional>

namespace vur {

namespace {

std::optional<ChainedKind> kind_of(const Rule& rule) {
  if (rule.kind == "s") return ChainedKind::simple;
  if (rule.kind == "a") return ChainedKind::conjunction;
  if (rule.kind == "o") return ChainedKind::disjunction;
  if (rule.kind == "f" && rule.premise2 == kEmpty && rule.polarity2 == kEmpty)
    return ChainedKind::relational;
  return std::nullopt;
}

}  // namespace

NodeId RuleIndex::intern(const Text& text) {
  auto [it, fresh] = ids_.emplace(text.view(), static_cast<NodeId>(texts_.size()));
  if (fresh) {
    texts_.push_back(&text);
    nodes_.emplace_back();
  }
  return it->second;
}

void RuleIndex::build(const Table<Rule>& rules, const Table<TerminalNode>& terminals) {
  clear();
  struct Placed {
    std::size_t slot;
    IndexedRule rule;
  };
  std::vector<Placed> placed;
  placed.reserve(rules.size());
  for (const Rule& r : rules) {
    const auto kind = kind_of(r);
    if (!kind) continue;
    const NodeId conclusion = intern(r.conclusion);
    const RuleTerms terms = rule_terms(r);
    IndexedRule indexed{&r,
                        kNoNode,
                        kNoNode,
                        terms.certainty,
                        terms.polarity1,
                        terms.polarity2,
                        terms.reversibility,
                        *kind};
    if (*kind != ChainedKind::relational) indexed.premise1 = intern(r.premise1);
    if (*kind == ChainedKind::conjunction || *kind == ChainedKind::disjunction)
      indexed.premise2 = intern(r.premise2);
    placed.push_back({conclusion * kChainedKindCount + static_cast<std::size_t>(*kind), indexed});
  }
  for (const TerminalNode& t : terminals) nodes_[intern(t.text)].terminal = true;

  // Counting sort by slot keeps the table order within a slot.
  first_.assign(texts_.size() * kChainedKindCount + 1, 0);
  for (const Placed& p : placed) ++first_[p.slot + 1];
  for (std::size_t i = 1; i < first_.size(); ++i) first_[i] += first_[i - 1];
  std::vector<std::uint32_t> next(first_.begin(), first_.end() - 1);
  rules_.resize(placed.size());
  for (const Placed& p : placed) rules_[next[p.slot]++] = p.rule;
  for (std::size_t node = 0; node < nodes_.size(); ++node) {
    nodes_[node].first = first_[node * kChainedKindCount];
    nodes_[node].end = first_[(node + 1) * kChainedKindCount];
  }
}

void RuleIndex::clear() {
  ids_.clear();
  texts_.clear();
  nodes_.clear();
  first_.assign(1, 0);
  rules_.clear();
}

NodeId RuleIndex::find(std::string_view text) const {
  auto it = ids_.find(text);
  return it == ids_.end() ? kNoNode : it->second;
}

}  // namespace vur
