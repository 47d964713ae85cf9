#include "cli/rule_set_model.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>

#include "cli/in_parts.h"
#include "engine/kb/rule_kind.h"
#include "platform/cpu_count.h"

namespace vur::cli {

namespace {

RuleShape shape_of(ChainedKind kind) {
  switch (kind) {
    case ChainedKind::simple:
      return RuleShape::simple;
    case ChainedKind::conjunction:
      return RuleShape::conjunction;
    case ChainedKind::disjunction:
      return RuleShape::disjunction;
    case ChainedKind::relational:
      break;
  }
  return RuleShape::relational;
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

RuleShape rule_shape(const Rule& rule) {
  const auto kind = rule_kind(rule);
  if (!kind) return RuleShape::unknown;
  if (*kind != ChainedKind::relational) return shape_of(*kind);
  return chained_kind(rule) ? RuleShape::relational : RuleShape::passed_over;
}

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

void RuleSetModel::place_rules() {
  const RuleIndex& ix = index();
  const std::vector<std::uint32_t>& lines = notes.vur_lines;
  auto line_of = [&lines](std::size_t position) {
    return position < lines.size() ? lines[position] : std::uint32_t{0};
  };
  // The rules the index leaves out, in table order: those the chaining passes over, under a
  // node of their conclusion's text, and those of unknown kinds. Looked for only when there are
  // some.
  struct LeftOut {
    NodeId conclusion;  // kNoNode for an unknown kind
    std::uint32_t position;
    const Rule* rule;
    RuleShape shape;
  };
  std::vector<LeftOut> left_out;
  std::size_t indexed_rules = 0;
  for (NodeId n = 0; n < indexed_; ++n) indexed_rules += ix.rules(n).size();
  if (indexed_rules != store.vur.size()) {
    std::vector<std::vector<LeftOut>> parts(parts_for(store.vur.size()));
    in_these_parts(
        store.vur.size(), parts.size(), [&](std::size_t part, std::size_t from, std::size_t to) {
          auto it = store.vur.iterator_at(from);
          for (std::size_t i = from; i < to; ++i, ++it) {
            const RuleShape shape = rule_shape(*it);
            if (shape == RuleShape::unknown || shape == RuleShape::passed_over)
              parts[part].push_back({kNoNode, static_cast<std::uint32_t>(i), &*it, shape});
          }
        });
    for (auto& part : parts) {
      for (LeftOut& l : part) {
        if (l.shape == RuleShape::passed_over) l.conclusion = extra_node(l.rule->conclusion);
        left_out.push_back(l);
      }
      part = {};
    }
  }
  // Passed over rules by conclusion, then the unknown kinds: the order of the places.
  std::stable_sort(left_out.begin(), left_out.end(),
                   [](const LeftOut& a, const LeftOut& b) { return a.conclusion < b.conclusion; });
  conclusion_first_.assign(nodes.size() + 1, 0);
  for (NodeId n = 0; n < indexed_; ++n)
    conclusion_first_[n + 1] = static_cast<std::uint32_t>(ix.rules(n).size());
  for (const LeftOut& l : left_out)
    if (l.conclusion != kNoNode) ++conclusion_first_[l.conclusion + 1];
  for (std::size_t n = 1; n < conclusion_first_.size(); ++n)
    conclusion_first_[n] += conclusion_first_[n - 1];

  rules.assign(store.vur.size(), CheckedRule{});
  // Each part of the nodes writes the places of its own conclusions. The index holds a node's
  // rules by kind, each kind in table order: where the kinds are mixed, they are put back in
  // table order. The usable relational rules' places are noted beside their places in the
  // table, so that their conditions are read in table order.
  std::vector<std::vector<RelationalPlace>> relational(parts_for(nodes.size()));
  in_these_parts(
      nodes.size(), relational.size(), [&](std::size_t part, std::size_t from, std::size_t to) {
        auto& relational_of_part = relational[part];
        auto extra =
            std::lower_bound(left_out.begin(), left_out.end(), from,
                             [](const LeftOut& l, std::size_t n) { return l.conclusion < n; });
        // A node's rules by their places in the table: the index's first, then those it leaves out.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> order;
        for (auto n = static_cast<NodeId>(from); n < to; ++n) {
          const auto indexed = n < indexed_ ? ix.rules(n) : std::span<const IndexedRule>();
          const auto extra_from = extra;
          while (extra != left_out.end() && extra->conclusion == n) ++extra;
          order.clear();
          for (std::uint32_t i = 0; i < indexed.size(); ++i)
            order.emplace_back(indexed[i].position, i);
          for (auto l = extra_from; l != extra; ++l)
            order.emplace_back(l->position,
                               static_cast<std::uint32_t>(indexed.size() + (l - extra_from)));
          if (!std::is_sorted(order.begin(), order.end())) std::sort(order.begin(), order.end());
          auto place = conclusion_first_[n];
          for (const auto& [position, i] : order) {
            CheckedRule& c = rules[place];
            if (i >= indexed.size()) {
              const LeftOut& l = extra_from[i - indexed.size()];
              c.rule = l.rule;
              c.conclusion = l.conclusion;
              c.line = line_of(l.position);
              c.shape = l.shape;
            } else {
              const IndexedRule& r = indexed[i];
              c.rule = r.rule;
              c.conclusion = n;
              c.premise1 = r.premise1;
              c.premise2 = r.premise2;
              c.line = line_of(position);
              c.shape = shape_of(r.kind);
              c.polarity1 = r.polarity1;
              c.polarity2 = r.polarity2;
              c.reversibility = r.reversibility;
              // Usable as far as its terms go; the premises are looked at once every node is
              // known.
              c.usable = r.reversibility != Reversibility::unknown &&
                         r.polarity1 != Polarity::unknown && r.certainty >= 0.0 &&
                         r.certainty <= 1.0 &&
                         (!has_two_premises(c.shape) || r.polarity2 != Polarity::unknown);
              if (c.usable && r.kind == ChainedKind::relational)
                relational_of_part.push_back({position, place, r.rule});
            }
            ++place;
          }
        }
      });
  CheckedRule* at = rules.data() + conclusion_first_.back();
  for (const LeftOut& l : left_out) {
    if (l.conclusion != kNoNode) continue;
    at->rule = l.rule;
    at->line = line_of(l.position);
    at->shape = l.shape;
    ++at;
  }
  relational_places_.clear();
  for (auto& part : relational) {
    relational_places_.insert(relational_places_.end(), part.begin(), part.end());
    part = {};
  }
  std::sort(
      relational_places_.begin(), relational_places_.end(),
      [](const RelationalPlace& a, const RelationalPlace& b) { return a.position < b.position; });
}

void RuleSetModel::build() {
  const RuleIndex& ix = index();
  indexed_ = ix.size();
  nodes.assign(indexed_, NodeUse{});
  for (NodeId n = 0; n < indexed_; ++n) nodes[n].concluded = !ix.rules(n).empty();
  place_rules();
  for (const CheckedRule& c : rules) {
    if (c.shape == RuleShape::unknown) continue;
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
  // The terms were looked at when the rules were placed; now the premises.
  in_parts(rules.size(), [&](std::size_t, std::size_t from, std::size_t to) {
    for (std::size_t r = from; r < to; ++r) {
      CheckedRule& c = rules[r];
      if (!c.usable) continue;
      for (NodeId p : {c.premise1, c.premise2})
        if (p != kNoNode && !asked_or_concluded(nodes[p])) c.usable = false;
    }
  });

  read_conditions();
  // The hypotheses' own nodes conclude nothing.
  conclusion_first_.resize(nodes.size() + 1, conclusion_first_.back());
}

void RuleSetModel::read_conditions() {
  // Read in table order, where the rules lie one after another, in parts on several threads;
  // then in the order of their places.
  const auto& places = relational_places_;
  std::vector<std::vector<std::pair<std::uint32_t, Condition>>> parts(parts_for(places.size()));
  in_these_parts(places.size(), parts.size(),
                 [&](std::size_t part, std::size_t from, std::size_t to) {
                   for (std::size_t i = from; i < to; ++i)
                     if (auto c = simple_condition(places[i].rule->premise1.view()))
                       parts[part].emplace_back(places[i].place, std::move(*c));
                 });
  relational_places_ = {};
  // Kept in few bytes, then put in the order of their places.
  std::vector<std::pair<std::uint32_t, KeptCondition>> kept;
  condition_variables_.clear();
  std::unordered_map<std::string, std::uint32_t> variables;
  for (auto& part : parts) {
    for (const auto& [rule, c] : part) {
      const auto [it, fresh] =
          variables.try_emplace(c.variable, static_cast<std::uint32_t>(variables.size()));
      if (fresh) condition_variables_.push_back(c.variable);
      kept.emplace_back(rule,
                        KeptCondition{c.low, c.high, it->second, c.low_closed, c.high_closed});
    }
    part = {};
  }
  std::sort(kept.begin(), kept.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  condition_rules_.resize(kept.size());
  conditions_.resize(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    condition_rules_[i] = kept[i].first;
    conditions_[i] = kept[i].second;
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
