#include "cli/rule_set_model.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <unordered_map>
#include <utility>

#include "cli/in_parts.h"
#include "engine/kb/rule_kind.h"
#include "platform/cpu_count.h"

namespace vur::cli {

namespace {

RuleShape shape_of(const Rule& r) {
  const auto kind = rule_kind(r);
  if (!kind) return RuleShape::unknown;
  switch (*kind) {
    case ChainedKind::simple:
      return RuleShape::simple;
    case ChainedKind::conjunction:
      return RuleShape::conjunction;
    case ChainedKind::disjunction:
      return RuleShape::disjunction;
    case ChainedKind::relational:
      break;
  }
  return chained_kind(r) ? RuleShape::relational : RuleShape::passed_over;
}

// The node of each record's text, found on several threads, each a batch of texts at a time.
template <class Record>
std::vector<NodeId> nodes_of(const Table<Record>& table, const RuleIndex& index) {
  std::vector<NodeId> ids(table.size(), kNoNode);
  in_parts(table.size(), [&](std::size_t, std::size_t from, std::size_t to) {
    std::vector<std::string_view> texts(to - from);
    auto it = table.iterator_at(from);
    for (std::size_t i = from; i < to; ++i, ++it) texts[i - from] = it->text.view();
    index.find_all(texts, std::span(ids).subspan(from, to - from));
  });
  return ids;
}

}  // namespace

NodeId RuleSetModel::extra_node(std::string_view text) {
  if (const NodeId id = index().find(text); id != kNoNode) return id;
  const auto [it, fresh] = extra_ids_.emplace(text, static_cast<NodeId>(nodes.size()));
  if (fresh) {
    extra_texts_.push_back(text);
    nodes.emplace_back();
  }
  return it->second;
}

NodeId RuleSetModel::find(std::string_view text) const {
  if (const NodeId id = index().find(text); id != kNoNode) return id;
  const auto it = extra_ids_.find(text);
  return it == extra_ids_.end() ? kNoNode : it->second;
}

void RuleSetModel::first_named(NodeId node, std::uint32_t line, std::uint8_t field) {
  NodeUse& use = nodes[node];
  if (use.first_line == 0 || line < use.first_line ||
      (line == use.first_line && field < use.first_field)) {
    use.first_line = line;
    use.first_field = field;
  }
}

void RuleSetModel::list_rules() {
  rules.assign(store.vur.size(), CheckedRule{});
  in_parts(rules.size(), [&](std::size_t, std::size_t from, std::size_t to) {
    auto it = store.vur.iterator_at(from);
    for (std::size_t i = from; i < to; ++i, ++it) {
      CheckedRule& c = rules[i];
      c.rule = &*it;
      c.line = i < notes.vur_lines.size() ? notes.vur_lines[i] : 0;
      c.shape = shape_of(*it);
    }
  });
}

void RuleSetModel::resolve() {
  const RuleIndex& ix = index();
  indexed_ = ix.size();
  nodes.assign(indexed_, NodeUse{});
  // Each rule is under one conclusion: parts of the nodes fill their rules apart.
  in_parts(indexed_, [&](std::size_t, std::size_t from, std::size_t to) {
    for (NodeId n = static_cast<NodeId>(from); n < to; ++n) {
      for (const IndexedRule& r : ix.rules(n)) {
        CheckedRule& c = rules[r.position];
        c.conclusion = n;
        c.premise1 = r.premise1;
        c.premise2 = r.premise2;
        c.polarity1 = r.polarity1;
        c.polarity2 = r.polarity2;
        c.reversibility = r.reversibility;
        nodes[n].concluded = true;
      }
    }
  });
  for (CheckedRule& c : rules) {
    if (c.shape == RuleShape::unknown) continue;
    if (c.shape == RuleShape::passed_over) c.conclusion = extra_node(c.rule->conclusion);
    first_named(c.conclusion, c.line, 0);
    if (c.premise1 != kNoNode) {
      first_named(c.premise1, c.line, 1);
      nodes[c.premise1].premise = true;
    }
    if (c.premise2 != kNoNode) {
      first_named(c.premise2, c.line, 2);
      nodes[c.premise2].premise = true;
    }
  }
  const std::vector<NodeId> terminal_ids = nodes_of(store.terminal_node, ix);
  for (std::size_t i = 0; i < terminal_ids.size(); ++i) {
    const std::uint32_t line = i < notes.terminal_lines.size() ? notes.terminal_lines[i] : 0;
    const NodeId n = terminal_ids[i];
    first_named(n, line, 0);
    if (nodes[n].terminal_line == 0) nodes[n].terminal_line = line;
  }
  const std::vector<NodeId> hypothesis_ids = nodes_of(store.hypotesis_node, ix);
  std::size_t i = 0;
  for (const HypotesisNode& h : store.hypotesis_node) {
    const std::uint32_t line = i < notes.hypothesis_lines.size() ? notes.hypothesis_lines[i] : 0;
    const NodeId n = hypothesis_ids[i] != kNoNode ? hypothesis_ids[i] : extra_node(h.text);
    ++i;
    first_named(n, line, 0);
    NodeUse& use = nodes[n];
    if (use.hypothesis_line == 0) use.hypothesis_line = line;
    ++use.hypothesis_records;
  }
  in_parts(rules.size(), [&](std::size_t, std::size_t from, std::size_t to) {
    for (std::size_t r = from; r < to; ++r) {
      CheckedRule& c = rules[r];
      if (c.shape == RuleShape::unknown || c.shape == RuleShape::passed_over) continue;
      const double cf = c.rule->certainty;
      bool usable = c.reversibility != Reversibility::unknown && c.polarity1 != Polarity::unknown &&
                    cf >= 0.0 && cf <= 1.0;
      if (has_two_premises(c.shape)) usable = usable && c.polarity2 != Polarity::unknown;
      for (NodeId p : {c.premise1, c.premise2})
        if (p != kNoNode) usable = usable && asked_or_concluded(nodes[p]);
      c.usable = usable;
    }
  });

  read_conditions();

  conclusion_first_.assign(nodes.size() + 1, 0);
  for (const CheckedRule& c : rules)
    if (c.conclusion != kNoNode) ++conclusion_first_[c.conclusion + 1];
  for (std::size_t n = 1; n < conclusion_first_.size(); ++n)
    conclusion_first_[n] += conclusion_first_[n - 1];
  by_conclusion_.resize(conclusion_first_.back());
  {
    std::vector<std::uint32_t> next(conclusion_first_.begin(), conclusion_first_.end() - 1);
    for (std::uint32_t r = 0; r < rules.size(); ++r)
      if (rules[r].conclusion != kNoNode) by_conclusion_[next[rules[r].conclusion]++] = r;
  }
}

void RuleSetModel::read_conditions() {
  // Read in parts on several threads, joined in table order.
  std::vector<std::vector<std::pair<std::uint32_t, Condition>>> parts(parts_for(rules.size()));
  in_these_parts(rules.size(), parts.size(),
                 [&](std::size_t part, std::size_t from, std::size_t to) {
                   for (std::size_t r = from; r < to; ++r)
                     if (rules[r].usable && rules[r].shape == RuleShape::relational)
                       if (auto c = simple_condition(rules[r].rule->premise1.view()))
                         parts[part].emplace_back(static_cast<std::uint32_t>(r), std::move(*c));
                 });
  condition_rules_.clear();
  conditions_.clear();
  condition_variables_.clear();
  std::unordered_map<std::string, std::uint32_t> variables;
  for (auto& part : parts) {
    for (auto& [rule, c] : part) {
      const auto [it, fresh] =
          variables.try_emplace(c.variable, static_cast<std::uint32_t>(variables.size()));
      if (fresh) condition_variables_.push_back(c.variable);
      condition_rules_.push_back(rule);
      conditions_.push_back({c.low, c.high, it->second, c.low_closed, c.high_closed});
    }
    part = {};
  }
}

std::optional<Condition> RuleSetModel::condition(std::uint32_t rule) const {
  const auto at = std::lower_bound(condition_rules_.begin(), condition_rules_.end(), rule);
  if (at == condition_rules_.end() || *at != rule) return std::nullopt;
  const KeptCondition& c = conditions_[static_cast<std::size_t>(at - condition_rules_.begin())];
  return Condition{condition_variables_[c.variable], c.low, c.high, c.low_closed, c.high_closed};
}

std::vector<NodeId> RuleSetModel::parts_by_rules(std::size_t parts) const {
  std::vector<NodeId> bounds(parts + 1, static_cast<NodeId>(nodes.size()));
  bounds[0] = 0;
  const std::uint64_t total = conclusion_first_.empty() ? 0 : conclusion_first_.back();
  for (std::size_t i = 1; i < parts; ++i) {
    const std::uint64_t share = total * i / parts;
    const auto at = std::lower_bound(conclusion_first_.begin(), conclusion_first_.end(), share);
    bounds[i] =
        std::max(bounds[i - 1],
                 static_cast<NodeId>(std::min<std::ptrdiff_t>(
                     at - conclusion_first_.begin(), static_cast<std::ptrdiff_t>(nodes.size()))));
  }
  return bounds;
}

std::vector<NodeId> RuleSetModel::in_file_order() const {
  std::vector<NodeId> order;
  // Line, field and id packed into one number sort without a look at the nodes: the line in the
  // top half, the field (0 to 2) in two bits and the id in the rest.
  constexpr unsigned kIdBits = 30;
  if (nodes.size() < (std::size_t{1} << kIdBits)) {
    std::vector<std::uint64_t> keys;
    keys.reserve(nodes.size());
    for (NodeId n = 0; n < nodes.size(); ++n)
      if (nodes[n].first_line != 0)
        keys.push_back(std::uint64_t{nodes[n].first_line} << 32 |
                       std::uint64_t{nodes[n].first_field} << kIdBits | n);
    std::sort(keys.begin(), keys.end());
    order.resize(keys.size());
    constexpr std::uint64_t kIdMask = (std::uint64_t{1} << kIdBits) - 1;
    for (std::size_t i = 0; i < keys.size(); ++i) order[i] = static_cast<NodeId>(keys[i] & kIdMask);
    return order;
  }
  order.reserve(nodes.size());
  for (NodeId n = 0; n < nodes.size(); ++n)
    if (nodes[n].first_line != 0) order.push_back(n);
  std::sort(order.begin(), order.end(), [&](NodeId a, NodeId b) {
    const NodeUse &x = nodes[a], &y = nodes[b];
    return std::tie(x.first_line, x.first_field, a) < std::tie(y.first_line, y.first_field, b);
  });
  return order;
}

}  // namespace vur::cli
