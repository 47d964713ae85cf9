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

// The index's ids of the texts of the hypotheses, then of the terminal nodes, looked up on several
// threads.
std::vector<NodeId> declared_ids(const FactStore& store, const RuleIndex& index) {
  std::vector<std::string_view> texts;
  texts.reserve(store.hypotesis_node.size() + store.terminal_node.size());
  for (const HypotesisNode& node : store.hypotesis_node) texts.emplace_back(node.text);
  for (const TerminalNode& node : store.terminal_node) texts.emplace_back(node.text);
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
  // The definitions and the expressions depend on nothing else, and the rules' ids only on the
  // index: each is found on a thread of its own while the declared nodes are numbered.
  std::vector<std::future<void>> beside;
  std::vector<std::uint32_t> expressions;
  try {
    auto task = [&](auto&& work) {
      beside.push_back(std::async(std::launch::async | std::launch::deferred, work));
    };
    task([&] { number_definitions(store); });
    task([&] { expressions = number_expressions(store); });
    task([&] { find_rule_ids(store, index); });
    Numbering numbering(*this, index);
    number_declared_nodes(store, index, numbering);
    beside[2].get();
    number_rule_nodes(store, index, numbering);
    for (auto& running : beside)
      if (running.valid()) running.get();
  } catch (...) {
    wait_for_started(beside);
    throw;
  }
  auto next = expressions.begin();
  for (GraphRule& g : rules_)
    if (g.kind == ChainedKind::relational) g.premise1 = *next++;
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

// The hypotheses, then the terminal nodes.
void GraphNumbers::number_declared_nodes(const FactStore& store, const RuleIndex& index,
                                         Numbering& numbering) {
  const std::vector<NodeId> ids = declared_ids(store, index);
  auto id = ids.begin();
  // The hypotheses come first: none has a number beyond their count.
  hypothesis_.resize(store.hypotesis_node.size(), false);
  for (const HypotesisNode& node : store.hypotesis_node)
    hypothesis_[numbering.node(node.text, *id++) - 1] = true;
  for (const TerminalNode& node : store.terminal_node) numbering.node(node.text, *id++);
}

// The rules' node ids made numbers in table order. No text is looked up but those of the few
// rules the index passes over (a relational rule with a second premise).
void GraphNumbers::number_rule_nodes(const FactStore& store, const RuleIndex& index,
                                     Numbering& numbering) {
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

// The number of each relational rule's expression in table order, made on its first appearance.
std::vector<std::uint32_t> GraphNumbers::number_expressions(const FactStore& store) {
  std::unordered_map<std::string_view, std::uint32_t> numbers;
  std::vector<std::uint32_t> of_rules;
  for (const Rule& rule : store.vur) {
    if (!is_relational(rule)) continue;
    auto [it, fresh] = numbers.try_emplace(
        rule.premise1.view(), static_cast<std::uint32_t>(expression_texts_.size() + 1));
    if (fresh) expression_texts_.push_back(rule.premise1.view());
    of_rules.push_back(it->second);
  }
  return of_rules;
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
