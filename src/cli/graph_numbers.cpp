#include "cli/graph_numbers.h"

#include <chrono>
#include <cstdio>
#include <future>

#include "cli/in_parts.h"
#include "platform/started_tasks.h"

namespace vur {

// The node texts numbered by the rule index's ids, so that no text is hashed twice; the few texts
// the index does not name (a hypothesis without rules, the conclusion of a relational rule that
// the chaining does not use) beside them.
class GraphNumbers::Numbering {
 public:
  Numbering(GraphNumbers& numbers, const RuleIndex& index)
      : numbers_(numbers), index_(index), by_id_(index.size(), 0) {
    // Nearly every node is one the index names.
    numbers_.node_texts_.reserve(index.size());
    numbers_.terminal_.reserve(index.size());
  }

  // id: the text's id in the index, kNoNode for a text it does not name.
  std::uint32_t node(const Text& text, NodeId id) {
    if (id == kNoNode) {
      auto [it, fresh] = extra_.try_emplace(text.view(), 0);
      if (fresh) it->second = add(text, id);
      return it->second;
    }
    std::uint32_t& n = by_id_[id];
    if (n == 0) n = add(text, id);
    return n;
  }

 private:
  std::uint32_t add(const Text& text, NodeId id) {
    numbers_.node_texts_.push_back(text.view());
    numbers_.terminal_.push_back(id != kNoNode && index_.terminal(id));
    return static_cast<std::uint32_t>(numbers_.node_texts_.size());
  }

  GraphNumbers& numbers_;
  const RuleIndex& index_;
  std::vector<std::uint32_t> by_id_;  // 0: not numbered yet
  std::unordered_map<std::string_view, std::uint32_t> extra_;
};

namespace {

// The index's ids of the texts of the records, looked up on several threads.
template <class Records>
std::vector<NodeId> ids_of(const RuleIndex& index, const Records& records) {
  std::vector<std::string_view> texts;
  texts.reserve(records.size());
  for (const auto& record : records) texts.emplace_back(record.text);
  std::vector<NodeId> ids(texts.size());
  cli::in_parts(texts.size(), [&](std::size_t, std::size_t from, std::size_t to) {
    index.find_all(std::span(texts).subspan(from, to - from),
                   std::span(ids).subspan(from, to - from));
  });
  return ids;
}

}  // namespace

GraphNumbers::GraphNumbers(const FactStore& store) {
  const RuleIndex& index = store.rule_index();
  // The definitions depend on nothing else, and the expressions on the rule table alone: each is
  // numbered on a thread of its own beside the nodes.
  std::vector<std::future<void>> beside;
  try {
    beside.push_back(
        std::async(std::launch::async | std::launch::deferred, [&] { number_definitions(store); }));
    find_rule_ids(store, index);
    beside.push_back(
        std::async(std::launch::async | std::launch::deferred, [&] { number_expressions(store); }));
    number_nodes(store, index);
    for (auto& task : beside) task.get();
  } catch (...) {
    wait_for_started(beside);
    throw;
  }
}

// The node ids of the rules as the index holds them, by table position; a rule the index passes
// over is left without a kind.
void GraphNumbers::find_rule_ids(const FactStore& store, const RuleIndex& index) {
  rules_.resize(store.vur.size());
  cli::in_parts(index.size(), [&](std::size_t, std::size_t from, std::size_t to) {
    for (auto node = static_cast<NodeId>(from); node < to; ++node)
      for (const IndexedRule& r : index.rules(node))
        rules_[r.position] = {node, r.premise1, r.premise2, r.kind};
  });
}

// The hypotheses, the terminal nodes, then the rules' node ids made numbers in table order. No
// text is looked up but those of the few rules the index passes over (a relational rule with a
// second premise). The first premise of a relational rule is not touched: it is an expression's.
void GraphNumbers::number_nodes(const FactStore& store, const RuleIndex& index) {
  Numbering numbering(*this, index);
  const std::vector<NodeId> hypothesis_ids = ids_of(index, store.hypotesis_node);
  std::size_t h = 0;
  for (const HypotesisNode& node : store.hypotesis_node) {
    const std::uint32_t n = numbering.node(node.text, hypothesis_ids[h++]);
    if (hypothesis_.size() < n) hypothesis_.resize(n, false);
    hypothesis_[n - 1] = true;
  }
  const std::vector<NodeId> terminal_ids = ids_of(index, store.terminal_node);
  std::size_t t = 0;
  for (const TerminalNode& node : store.terminal_node) numbering.node(node.text, terminal_ids[t++]);

  auto record = store.vur.begin();
  for (GraphRule& g : rules_) {
    const Rule& rule = *record++;
    if (!g.kind) {
      const auto kind = rule_kind(rule);
      if (!kind) continue;
      g.conclusion = index.find(rule.conclusion);
      if (*kind != ChainedKind::relational) g.premise1 = index.find(rule.premise1);
      if (has_two_premises(kind)) g.premise2 = index.find(rule.premise2);
      g.kind = kind;
    }
    g.conclusion = numbering.node(rule.conclusion, g.conclusion);
    if (*g.kind != ChainedKind::relational) {
      g.premise1 = numbering.node(rule.premise1, g.premise1);
      if (has_two_premises(g.kind)) g.premise2 = numbering.node(rule.premise2, g.premise2);
    }
  }
  hypothesis_.resize(node_texts_.size(), false);
}

// Each relational rule's expression, numbered on its first appearance in table order.
void GraphNumbers::number_expressions(const FactStore& store) {
  std::unordered_map<std::string_view, std::uint32_t> numbers;
  std::size_t position = 0;
  for (const Rule& rule : store.vur) {
    if (is_relational(rule)) {
      auto [it, fresh] = numbers.try_emplace(
          rule.premise1.view(), static_cast<std::uint32_t>(expression_texts_.size() + 1));
      if (fresh) expression_texts_.push_back(rule.premise1.view());
      rules_[position].premise1 = it->second;
    }
    ++position;
  }
}

void GraphNumbers::number_definitions(const FactStore& store) {
  definition_numbers_.reserve(store.define.size());
  for (const Define& d : store.define) {
    auto [it, fresh] = definition_numbers_.try_emplace(
        d.variable.view(), static_cast<std::uint32_t>(definitions_.size() + 1));
    if (fresh) definitions_.push_back(&d);
  }
}

std::uint32_t GraphNumbers::definition_number(std::string_view name) const {
  auto it = definition_numbers_.find(name);
  return it == definition_numbers_.end() ? 0 : it->second;
}

}  // namespace vur
