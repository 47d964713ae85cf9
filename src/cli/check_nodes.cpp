#include "cli/check_nodes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

#include "cli/finding_text.h"
#include "engine/formula/formula_tokens.h"
#include "platform/cp866.h"

namespace vur::cli {

namespace {

bool has_node_premises(std::string_view kind) {
  return kind == "s" || kind == "a" || kind == "o";
}

bool asked_or_concluded(const NodeUse& use) {
  return use.concluded || use.terminal_line != 0;
}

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

}  // namespace

void find_dead_nodes(const RuleSetModel& model, Findings& out) {
  const TextPool& t = model.texts;
  for (const RuleEntry& r : model.rules) {
    if (!has_node_premises(t.text(r.kind))) continue;
    const bool two = t.text(r.kind) != "s";
    for (TextId premise : {r.premise1, r.premise2}) {
      if (premise == r.premise2 && !two) break;
      if (asked_or_concluded(model.nodes[premise])) continue;
      out.push_back(
          {r.line, Severity::warning,
           "посылка "_cp + shown(t.text(premise)) +
               " не выводится ни одним правилом и не спрашивается: правило не даёт значения"_cp});
      if (r.premise1 == r.premise2) break;
    }
  }
  for (TextId n = 0; n < model.nodes.size(); ++n) {
    const NodeUse& use = model.nodes[n];
    if (use.hypothesis_line != 0 && !asked_or_concluded(use))
      out.push_back(
          {use.hypothesis_line, Severity::warning,
           "гипотеза "_cp + shown(t.text(n)) +
               " не выводится ни одним правилом и не спрашивается: она не получит значения"_cp});
    if (use.terminal_line != 0 && !use.premise && use.hypothesis_line == 0)
      out.push_back({use.terminal_line, Severity::warning,
                     "факт "_cp + shown(t.text(n)) + " не используется ни одним правилом"_cp});
  }
}

void find_duplicate_rules(const RuleSetModel& model, Findings& out) {
  const auto key = [](const RuleEntry& r) {
    return std::tuple(r.kind, r.reversibility, r.conclusion, r.polarity1, r.premise1, r.polarity2,
                      r.premise2, std::bit_cast<std::uint64_t>(r.certainty));
  };
  // Sorted by a hash of the fields, the rules in file order within one hash, so the sort reads
  // no rule; equal hashes are then compared field by field.
  struct Entry {
    std::uint64_t hash;
    std::uint32_t rule;
  };
  std::vector<Entry> entries;
  entries.reserve(model.rules.size());
  for (std::uint32_t i = 0; i < model.rules.size(); ++i) {
    std::uint64_t h = 0;
    std::apply([&](auto... field) { ((h = (h ^ field) * 0x100000001B3ULL + (h >> 29)), ...); },
               key(model.rules[i]));
    entries.push_back({h, i});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::pair(a.hash, a.rule) < std::pair(b.hash, b.rule);
  });
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i + 1;
    while (j < entries.size() && entries[j].hash == entries[i].hash) ++j;
    for (std::size_t k = i + 1; k < j; ++k) {
      const RuleEntry& rule = model.rules[entries[k].rule];
      for (std::size_t m = i; m < k; ++m) {
        const RuleEntry& earlier = model.rules[entries[m].rule];
        if (key(earlier) != key(rule)) continue;
        out.push_back({rule.line, Severity::warning,
                       "правило повторяет правило строки "_cp + std::to_string(earlier.line) +
                           ": его значение учитывается дважды"_cp});
        break;
      }
    }
    i = j;
  }
}

namespace {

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

}  // namespace

std::string look_alike_key(std::string_view text) {
  return lower_case(cyrillic(trimmed(text)));
}

void find_look_alike_nodes(const RuleSetModel& model, Findings& out) {
  // Sorted by the hash of the key rather than kept in a map of keys: a few bytes per node.
  struct Entry {
    std::size_t hash;
    long line;
    TextId node;
  };
  std::vector<Entry> entries;
  const std::hash<std::string> hash;
  for (TextId n = 0; n < model.nodes.size(); ++n)
    if (model.is_node(n))
      entries.push_back({hash(look_alike_key(model.texts.text(n))), model.nodes[n].first_line, n});
  const auto first_line = [&](TextId n) { return model.nodes[n].first_line; };
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    return std::pair(a.hash, a.line) < std::pair(b.hash, b.line);
  });
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i;
    while (j < entries.size() && entries[j].hash == entries[i].hash) ++j;
    if (j - i > 1) {
      // The texts with this hash, earliest first; each is told the earliest one with its key.
      std::vector<std::pair<std::string, TextId>> group;
      for (std::size_t k = i; k < j; ++k)
        group.emplace_back(look_alike_key(model.texts.text(entries[k].node)), entries[k].node);
      for (std::size_t k = 1; k < group.size(); ++k) {
        for (std::size_t m = 0; m < k; ++m) {
          if (group[m].first != group[k].first) continue;
          const TextId later = group[k].second, earlier = group[m].second;
          out.push_back({first_line(later), Severity::warning,
                         "узел "_cp + shown(model.texts.text(later)) + " отличается от узла "_cp +
                             shown(model.texts.text(earlier)) + " строки "_cp +
                             std::to_string(first_line(earlier)) + " только "_cp +
                             differences(model.texts.text(later), model.texts.text(earlier))});
          break;
        }
      }
    }
    i = j;
  }
}

}  // namespace vur::cli
