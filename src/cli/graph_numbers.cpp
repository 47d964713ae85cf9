#include "cli/graph_numbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <future>

#include "cli/in_parts.h"
#include "platform/probed_slots.h"
#include "platform/started_tasks.h"

namespace vur {

// Texts numbered from 1 on their first appearance, in one open-addressing table: no allocation
// for each text, as the thousands of definitions and expressions of a large rule set would make.
class GraphNumbers::TextNumbers {
 public:
  explicit TextNumbers(std::size_t expected = 0) { grow(std::bit_ceil(2 * expected + 16)); }

  // The text's number and whether it was made now.
  std::pair<std::uint32_t, bool> number(std::string_view text) {
    const std::uint32_t hash = hash_of(text);
    Slot& slot = slots_[slot_of(text, hash)];
    if (slot.number != 0) return {slot.number, false};
    texts_.push_back(text);
    const auto number = static_cast<std::uint32_t>(texts_.size());
    slot = {hash, number};
    if (2 * texts_.size() >= slots_.size()) grow(2 * slots_.size());
    return {number, true};
  }
  // 0 for a text that never appeared.
  std::uint32_t find(std::string_view text) const {
    return slots_[slot_of(text, hash_of(text))].number;
  }
  // By number less one.
  std::vector<std::string_view>& texts() { return texts_; }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t number = 0;  // 0: free
  };
  static std::uint32_t hash_of(std::string_view text) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(text));
  }
  // The slot holding the text, else the free slot where it would go.
  std::size_t slot_of(std::string_view text, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (; slots_[i].number != 0; i = (i + 1) & mask)
      if (slots_[i].hash == hash && texts_[slots_[i].number - 1] == text) break;
    return i;
  }
  void grow(std::size_t size) {
    move_probed_slots(slots_, size, [](const Slot& slot) { return slot.number == 0; });
  }

  std::vector<Slot> slots_;
  std::vector<std::string_view> texts_;
};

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
    numbers_.node_texts_.push_back(Text::borrowed(text));
    numbers_.terminal_.push_back(id != kNoNode && index_.terminal(id));
    return static_cast<std::uint32_t>(numbers_.node_texts_.size());
  }

  GraphNumbers& numbers_;
  const RuleIndex& index_;
  std::vector<std::uint32_t> by_id_;  // 0: not numbered yet
  std::unordered_map<std::string_view, std::uint32_t> extra_;
};

namespace {

// take(text) for the declared node texts [from, to): the hypotheses', then the terminal nodes'.
template <class Take>
void take_declared(const FactStore& store, std::size_t from, std::size_t to, Take&& take) {
  const std::size_t hypotheses = store.hypotesis_node.size();
  if (from < hypotheses) {
    auto node = store.hypotesis_node.iterator_at(from);
    for (std::size_t i = from; i < std::min(to, hypotheses); ++i) take((node++)->text);
  }
  if (to > hypotheses) {
    const std::size_t first = std::max(from, hypotheses);
    auto node = store.terminal_node.iterator_at(first - hypotheses);
    for (std::size_t i = first; i < to; ++i) take((node++)->text);
  }
}

// The index's ids of the texts of the hypotheses, then of the terminal nodes, looked up on several
// threads a batch at a time.
std::vector<NodeId> declared_ids(const FactStore& store, const RuleIndex& index) {
  std::vector<NodeId> ids(store.hypotesis_node.size() + store.terminal_node.size());
  cli::in_parts(ids.size(), [&](std::size_t, std::size_t from, std::size_t to) {
    constexpr std::size_t kBatch = 256;
    std::array<std::string_view, kBatch> texts;
    std::size_t batched = 0;
    std::size_t done = from;
    auto flush = [&] {
      index.find_all(std::span(texts).first(batched), std::span(ids).subspan(done, batched));
      done += batched;
      batched = 0;
    };
    take_declared(store, from, to, [&](const Text& text) {
      texts[batched++] = text.view();
      if (batched == kBatch) flush();
    });
    flush();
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
  // Made here rather than on the threads, so that they may take memory the store's load gave back.
  rules_.resize(store.vur.size());
  kinds_.assign(store.vur.size(), kNoKind);
  try {
    auto task = [&](auto&& work) {
      beside.push_back(std::async(std::launch::async | std::launch::deferred, work));
    };
    task([&] { number_definitions(store); });
    task([&] { find_rule_ids(index); });
    task([&] { expressions = number_expressions(store); });
    Numbering numbering(*this, index);
    number_declared_nodes(store, index, numbering);
    beside[1].get();
    number_rule_nodes(store, index, numbering);
    for (auto& running : beside)
      if (running.valid()) running.get();
  } catch (...) {
    wait_for_started(beside);
    throw;
  }
  auto next = expressions.begin();
  for (std::size_t position = 0; position < rules_.size(); ++position)
    if (kind(position) == ChainedKind::relational) rules_[position].premise1 = *next++;
}

// The node ids of the rules as the index holds them, by table position; a rule the index passes
// over is left without a kind.
void GraphNumbers::find_rule_ids(const RuleIndex& index) {
  cli::in_parts(index.size(), [&](std::size_t, std::size_t from, std::size_t to) {
    for (auto node = static_cast<NodeId>(from); node < to; ++node)
      for (const IndexedRule& r : index.rules(node)) {
        rules_[r.position] = {node, r.premise1, r.premise2};
        kinds_[r.position] = static_cast<std::uint8_t>(r.kind);
      }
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
  for (std::size_t position = 0; position < rules_.size(); ++position) {
    GraphRule& g = rules_[position];
    const Rule& rule = *record++;
    auto kind = this->kind(position);
    if (!kind) {
      kind = rule_kind(rule);
      if (!kind) continue;
      g.conclusion = index.find(rule.conclusion);
      if (*kind != ChainedKind::relational) g.premise1 = index.find(rule.premise1);
      if (has_two_premises(kind)) g.premise2 = index.find(rule.premise2);
      kinds_[position] = static_cast<std::uint8_t>(*kind);
    }
    g.conclusion = numbering.node(rule.conclusion, g.conclusion);
    if (*kind != ChainedKind::relational) {
      g.premise1 = numbering.node(rule.premise1, g.premise1);
      if (has_two_premises(kind)) g.premise2 = numbering.node(rule.premise2, g.premise2);
    }
  }
  hypothesis_.resize(node_texts_.size(), false);
}

// The number of each relational rule's expression in table order, made on its first appearance.
std::vector<std::uint32_t> GraphNumbers::number_expressions(const FactStore& store) {
  TextNumbers numbers;
  std::vector<std::uint32_t> of_rules;
  for (const Rule& rule : store.vur) {
    if (!is_relational(rule)) continue;
    of_rules.push_back(numbers.number(rule.premise1.view()).first);
  }
  expression_texts_ = std::move(numbers.texts());
  return of_rules;
}

void GraphNumbers::number_definitions(const FactStore& store) {
  definition_numbers_ = std::make_unique<TextNumbers>(store.define.size());
  for (const Define& d : store.define)
    if (definition_numbers_->number(d.variable.view()).second) definitions_.push_back(&d);
}

GraphNumbers::~GraphNumbers() = default;

std::uint32_t GraphNumbers::definition_number(std::string_view name) const {
  return definition_numbers_->find(name);
}

}  // namespace vur
