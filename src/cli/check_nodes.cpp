#include "cli/check_nodes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

#include "cli/finding_text.h"
#include "cli/in_parts.h"
#include "engine/formula/formula_tokens.h"
#include "platform/cp866.h"

namespace vur::cli {

namespace {

// The Cyrillic letter (CP866) that a Latin letter looks like, or 0.
constexpr std::array<std::uint8_t, 128> kLookAlikes = [] {
  std::array<std::uint8_t, 128> table{};
  // Capitals: А В Е К М Н О Р С Т Х; small: а е о р с у х к.
  const std::pair<char, std::uint8_t> pairs[] = {
      {'A', 0x80}, {'B', 0x82}, {'E', 0x85}, {'K', 0x8A}, {'M', 0x8C}, {'H', 0x8D}, {'O', 0x8E},
      {'P', 0x90}, {'C', 0x91}, {'T', 0x92}, {'X', 0x95}, {'Y', 0x93}, {'a', 0xA0}, {'e', 0xA5},
      {'o', 0xAE}, {'p', 0xE0}, {'c', 0xE1}, {'y', 0xE3}, {'x', 0xE5}, {'k', 0xAA},
  };
  for (auto [latin, cyrillic] : pairs) table[static_cast<unsigned char>(latin)] = cyrillic;
  return table;
}();

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(static_cast<std::uint8_t>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && is_blank(static_cast<std::uint8_t>(text.back()))) text.remove_suffix(1);
  return text;
}

std::string cyrillic(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80 && kLookAlikes[b] != 0) c = static_cast<char>(kLookAlikes[b]);
  }
  return out;
}

// What tells two texts with one key apart, for the finding.
std::string differences(std::string_view a, std::string_view b) {
  const std::string_view ta = trimmed(a), tb = trimmed(b);
  std::vector<std::string> parts;
  if (ta != a || tb != b) parts.push_back("пробелами по краям"_cp);
  if (lower_case(ta) != lower_case(tb)) parts.push_back("латинскими буквами вместо русских"_cp);
  if (cyrillic(ta) != cyrillic(tb)) parts.push_back("регистром букв"_cp);
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i)
    text += (i == 0 ? "" : i + 1 == parts.size() ? " и "_cp : ", ") + parts[i];
  return text;
}

bool dead_premise(const NodeUse& use) {
  return use.premise && !asked_or_concluded(use);
}

std::uint64_t mixed(std::uint64_t h, std::uint64_t field) {
  return (h ^ field) * 0x100000001B3ULL + (h >> 29);
}

std::uint64_t text_hash(std::string_view text) {
  return std::hash<std::string_view>()(text);
}

// A known flag text is one shared string: its address tells it apart.
std::uint64_t flag_hash(const FlagText& flag) {
  return flag.known() ? reinterpret_cast<std::uintptr_t>(flag.data()) : text_hash(flag.str());
}

// Equal in all eight fields, the certainty bit for bit.
bool same_rule(const Rule& a, const Rule& b) {
  return std::bit_cast<std::uint64_t>(a.certainty) == std::bit_cast<std::uint64_t>(b.certainty) &&
         a.kind == b.kind && a.reversibility == b.reversibility && a.polarity1 == b.polarity1 &&
         a.polarity2 == b.polarity2 && a.conclusion == b.conclusion && a.premise1 == b.premise1 &&
         a.premise2 == b.premise2;
}

// Equal rules get equal hashes: a node id stands for its text, a text without one is hashed.
std::uint64_t rule_hash(const CheckedRule& c) {
  const Rule& r = *c.rule;
  auto node = [](NodeId id, const Text& text) -> std::uint64_t {
    return id != kNoNode ? id : text_hash(text.view()) | (std::uint64_t{1} << 63);
  };
  std::uint64_t h = std::bit_cast<std::uint64_t>(r.certainty);
  h = mixed(h, flag_hash(r.kind));
  h = mixed(h, flag_hash(r.reversibility));
  h = mixed(h, flag_hash(r.polarity1));
  h = mixed(h, flag_hash(r.polarity2));
  h = mixed(h, node(c.conclusion, r.conclusion));
  h = mixed(h, node(c.premise1, r.premise1));
  h = mixed(h, node(c.premise2, r.premise2));
  return h;
}

// The texts of the findings made by the hundred thousand, made when they are read.
void write_dead_premise(const RuleSetModel& model, std::uint32_t premise, std::uint32_t,
                        std::string& out) {
  out += "посылка "_cpv;
  append_shown(out, model.text(premise));
  out += " не выводится ни одним правилом и не спрашивается: правило не даёт значения"_cpv;
}

void write_unused_fact(const RuleSetModel& model, std::uint32_t node, std::uint32_t,
                       std::string& out) {
  out += "факт "_cpv;
  append_shown(out, model.text(node));
  out += " не используется ни одним правилом"_cpv;
}

void write_repeated_rule(const RuleSetModel&, std::uint32_t earlier_line, std::uint32_t,
                         std::string& out) {
  out += "правило повторяет правило строки "_cpv;
  append_number(out, earlier_line);
  out += ": его значение учитывается дважды"_cpv;
}

}  // namespace

std::string look_alike_key(std::string_view text) {
  std::string key;
  append_look_alike_key(key, text);
  return key;
}

void append_look_alike_key(std::string& out, std::string_view text) {
  for (char c : trimmed(text)) {
    auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80 && kLookAlikes[b] != 0) b = kLookAlikes[b];
    out += static_cast<char>(lower_case(b));
  }
}

LookAlikes find_look_alikes(const RuleSetModel& model) {
  LookAlikes found;
  // Sorted by the hash of the key rather than kept in a map of keys: a few bytes per node. The
  // keys are hashed in parts of the nodes, the entries dealt in place into buckets by the top
  // bits of their hashes, and the buckets sorted apart: the order is the one a single sort gives.
  struct Entry {
    std::size_t hash;
    std::uint32_t line;
    NodeId node;
  };
  const std::size_t node_count = model.nodes.size();
  const std::size_t parts = parts_for(node_count);
  std::vector<std::size_t> part_first(parts + 1, 0);
  in_these_parts(node_count, parts, [&](std::size_t part, std::size_t from, std::size_t to) {
    for (std::size_t n = from; n < to; ++n) part_first[part + 1] += model.nodes[n].first_line != 0;
  });
  for (std::size_t p = 0; p < parts; ++p) part_first[p + 1] += part_first[p];
  std::vector<Entry> entries(part_first[parts]);
  in_these_parts(node_count, parts, [&](std::size_t part, std::size_t from, std::size_t to) {
    const std::hash<std::string_view> hash;
    std::string key;  // one buffer for the keys of all nodes of the part
    std::size_t at = part_first[part];
    for (auto n = static_cast<NodeId>(from); n < to; ++n)
      if (model.nodes[n].first_line != 0) {
        key.clear();
        append_look_alike_key(key, model.text(n));
        entries[at++] = {hash(key), model.nodes[n].first_line, n};
      }
  });
  constexpr unsigned kBucketBits = 6;
  constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
  auto bucket_of = [](const Entry& e) {
    return e.hash >> (std::numeric_limits<std::size_t>::digits - kBucketBits);
  };
  std::array<std::size_t, kBuckets + 1> bucket_first{};
  for (const Entry& e : entries) ++bucket_first[bucket_of(e) + 1];
  for (std::size_t b = 0; b < kBuckets; ++b) bucket_first[b + 1] += bucket_first[b];
  // Each entry swapped straight to the next free place of its bucket.
  std::array<std::size_t, kBuckets> next{};
  std::copy(bucket_first.begin(), bucket_first.end() - 1, next.begin());
  for (std::size_t b = 0; b < kBuckets; ++b)
    while (next[b] < bucket_first[b + 1]) {
      const std::size_t to = bucket_of(entries[next[b]]);
      if (to == b)
        ++next[b];
      else
        std::swap(entries[next[b]], entries[next[to]++]);
    }
  in_these_parts(kBuckets, parts, [&](std::size_t, std::size_t from, std::size_t to) {
    for (std::size_t b = from; b < to; ++b)
      std::sort(entries.begin() + static_cast<std::ptrdiff_t>(bucket_first[b]),
                entries.begin() + static_cast<std::ptrdiff_t>(bucket_first[b + 1]),
                [](const Entry& x, const Entry& y) {
                  return std::tie(x.hash, x.line, x.node) < std::tie(y.hash, y.line, y.node);
                });
  });
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i;
    while (j < entries.size() && entries[j].hash == entries[i].hash) ++j;
    if (j - i > 1) {
      // The texts with this hash, earliest first.
      std::vector<std::pair<std::string, NodeId>> group;
      for (std::size_t k = i; k < j; ++k)
        group.emplace_back(look_alike_key(model.text(entries[k].node)), entries[k].node);
      std::vector<bool> typo(group.size(), false);
      for (std::size_t k = 0; k < group.size(); ++k) {
        if (!dead_premise(model.nodes[group[k].second])) continue;
        for (std::size_t m = 0; m < group.size(); ++m) {
          if (group[m].first != group[k].first || !asked_or_concluded(model.nodes[group[m].second]))
            continue;
          typo[k] = true;
          found.typo_of.emplace(group[k].second, group[m].second);
          found.typo_target.emplace(group[m].second, group[k].second);
          break;
        }
      }
      // Each other text is told the earliest one with its key.
      for (std::size_t k = 1; k < group.size(); ++k) {
        if (typo[k]) continue;
        for (std::size_t m = 0; m < k; ++m) {
          if (typo[m] || group[m].first != group[k].first) continue;
          found.pairs.emplace_back(group[k].second, group[m].second);
          break;
        }
      }
    }
    i = j;
  }
  return found;
}

void find_dead_nodes(const RuleSetModel& model, const LookAlikes& look_alikes, FindingList& out) {
  find_dead_premises(model, look_alikes, 0, model.rules.size(), out);
  find_unused_nodes(model, look_alikes, 0, static_cast<NodeId>(model.nodes.size()), out);
}

void find_dead_premises(const RuleSetModel& model, const LookAlikes& look_alikes, std::size_t from,
                        std::size_t to, FindingList& out) {
  for (std::size_t i = from; i < to; ++i) {
    const CheckedRule& r = model.rules[i];
    if (!has_node_premises(r.shape)) continue;
    for (NodeId premise : {r.premise1, r.premise2}) {
      if (premise == kNoNode) break;
      if (asked_or_concluded(model.nodes[premise])) continue;
      if (auto typo = look_alikes.typo_of.find(premise); typo != look_alikes.typo_of.end()) {
        const NodeId meant = typo->second;
        out.push_back({r.line, Severity::warning,
                       "посылка "_cp + shown(model.text(premise)) + " строки "_cp +
                           std::to_string(r.line) + " похожа на узел "_cp +
                           shown(model.text(meant)) + " строки "_cp +
                           std::to_string(model.nodes[meant].first_line) +
                           " и отличается от него только "_cp +
                           differences(model.text(premise), model.text(meant)) +
                           ": опечатка, правило не даёт значения"_cp});
      } else {
        out.add(r.line, Severity::warning, write_dead_premise, premise, 0, model);
      }
      if (r.premise1 == r.premise2) break;
    }
  }
}

void find_unused_nodes(const RuleSetModel& model, const LookAlikes& look_alikes, NodeId from,
                       NodeId to, FindingList& out) {
  for (NodeId n = from; n < to; ++n) {
    const NodeUse& use = model.nodes[n];
    if (use.hypothesis_line != 0 && !asked_or_concluded(use))
      out.push_back(
          {use.hypothesis_line, Severity::warning,
           "гипотеза "_cp + shown(model.text(n)) +
               " не выводится ни одним правилом и не спрашивается: она не получит значения"_cp});
    // A terminal node that a typo keeps unused is named in the typo's finding.
    if (use.terminal_line != 0 && !use.premise && use.hypothesis_line == 0 &&
        !look_alikes.typo_target.contains(n))
      out.add(use.terminal_line, Severity::warning, write_unused_fact, n, 0, model);
  }
}

void find_duplicate_rules(const RuleSetModel& model, FindingList& out) {
  find_duplicate_rules(model, 0, static_cast<NodeId>(model.nodes.size()), true, out);
}

void find_duplicate_rules(const RuleSetModel& model, NodeId from, NodeId to, bool unknown_kinds,
                          FindingList& out) {
  // Repeats share their conclusion: the rules of each conclusion are sorted by a hash of their
  // fields, in file order within one hash, so the sort reads no rule; equal hashes are then
  // compared field by field. Rules of unknown kinds, which have no conclusion node, form one
  // group of their own.
  struct Entry {
    std::uint64_t hash;
    std::uint32_t rule;
  };
  std::vector<Entry> entries;
  auto group = [&] {
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      return std::pair(a.hash, a.rule) < std::pair(b.hash, b.rule);
    });
    for (std::size_t i = 0; i < entries.size();) {
      std::size_t j = i + 1;
      while (j < entries.size() && entries[j].hash == entries[i].hash) ++j;
      for (std::size_t k = i + 1; k < j; ++k) {
        const CheckedRule& rule = model.rules[entries[k].rule];
        for (std::size_t m = i; m < k; ++m) {
          const CheckedRule& earlier = model.rules[entries[m].rule];
          if (!same_rule(*earlier.rule, *rule.rule)) continue;
          out.add(rule.line, Severity::warning, write_repeated_rule, earlier.line, 0, model);
          break;
        }
      }
      i = j;
    }
  };
  for (NodeId n = from; n < to && n < model.nodes.size(); ++n) {
    const auto rules = model.rules_of(n);
    if (rules.size() < 2) continue;
    entries.clear();
    for (std::uint32_t r : rules) entries.push_back({rule_hash(model.rules[r]), r});
    group();
  }
  if (!unknown_kinds) return;
  entries.clear();
  for (std::uint32_t r = 0; r < model.rules.size(); ++r)
    if (model.rules[r].conclusion == kNoNode) entries.push_back({rule_hash(model.rules[r]), r});
  group();
}

void find_look_alike_nodes(const RuleSetModel& model, const LookAlikes& look_alikes,
                           FindingList& out) {
  for (const auto& [later, earlier] : look_alikes.pairs) {
    const std::uint32_t line = model.nodes[earlier].first_line;
    out.push_back({model.nodes[later].first_line, Severity::warning,
                   "узел "_cp + shown(model.text(later)) + " отличается от узла "_cp +
                       shown(model.text(earlier)) + " строки "_cp + std::to_string(line) +
                       " только "_cp + differences(model.text(later), model.text(earlier))});
  }
}

}  // namespace vur::cli
