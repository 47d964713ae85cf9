#include "cli/rule_set_diff.h"

#include <map>
#include <set>
#include <utility>

#include "cli/finding_text.h"
#include "engine/kb/rule_kind.h"
#include "platform/cp866.h"
#include "platform/real_text.h"

namespace vur::cli {

namespace {

using Premise = std::pair<std::string, std::string>;  // polarity, premise

bool two_premises(const Rule& r) {
  return has_two_premises(r);
}

// Kind, conclusion and the premises with their polarities, in a fixed order: a rule whose
// premises were swapped is the same rule changed.
std::string match_key(const Rule& r) {
  Premise first{r.polarity1.str(), std::string(r.premise1)};
  Premise second{r.polarity2.str(), std::string(r.premise2)};
  // Only a two-premise rule is sorted; otherwise the second pair stays second, yet still counts in
  // the key.
  if (two_premises(r) && second < first) std::swap(first, second);
  // The zero bytes keep neighbouring fields apart: without them "ab" and "c" would give the same
  // key as "a" and "bc".
  std::string key = r.kind.str() + '\0' + std::string(r.conclusion);
  for (const Premise& p : {first, second}) key += '\0' + p.first + '\0' + p.second;
  return key;
}

std::string premises_text(const Rule& r) {
  std::string text = r.polarity1.str() + ' ' + cp866::to_utf8(shown(r.premise1));
  if (two_premises(r)) text += ", " + r.polarity2.str() + ' ' + cp866::to_utf8(shown(r.premise2));
  return text;
}

// Gives 0 when the table of lines is shorter than the table of records.
long line_at(const std::vector<long>& lines, std::size_t i) {
  return i < lines.size() ? lines[i] : 0;
}

// Texts of a table by their first record, with its line.
template <class Table, class Text>
std::map<std::string, std::pair<long, std::size_t>> by_text(const Table& table,
                                                            const std::vector<long>& lines,
                                                            Text text_of) {
  std::map<std::string, std::pair<long, std::size_t>> out;
  // emplace keeps the first record of a repeated text. The index stored beside the line lets the
  // caller get back to the record itself.
  for (std::size_t i = 0; i < table.size(); ++i)
    out.emplace(std::string(text_of(table[i])), std::pair{line_at(lines, i), i});
  return out;
}

template <class Table, class Text>
void diff_names(NameChange::Kind kind, const Table& old_table, const std::vector<long>& old_lines,
                const Table& new_table, const std::vector<long>& new_lines, Text text_of,
                std::vector<NameChange>& out) {
  // Each text counts once, so one that stands twice in the old table and once in the new gives no
  // change. The maps set the order of the report: by the bytes of the text, not by line.
  const auto old_texts = by_text(old_table, old_lines, text_of);
  const auto new_texts = by_text(new_table, new_lines, text_of);
  for (const auto& [text, at] : old_texts)
    if (!new_texts.contains(text))
      out.push_back({kind, Change::removed, cp866::to_utf8(text), at.first, 0, {}, {}});
  for (const auto& [text, at] : new_texts)
    if (!old_texts.contains(text))
      out.push_back({kind, Change::added, cp866::to_utf8(text), 0, at.first, {}, {}});
}

}  // namespace

std::string rule_text(const Rule& rule) {
  return rule.kind.str() + ' ' + cp866::to_utf8(shown(rule.conclusion)) + " <- " +
         premises_text(rule);
}

RuleSetDiff diff_rule_sets(const LoadedRuleSet& old_rules, const LoadedRuleSet& new_rules) {
  RuleSetDiff diff;
  const FactStore& o = old_rules.store;
  const FactStore& n = new_rules.store;
  // The new rules of each key, in file order, taken by the old ones of the same key in turn.
  std::map<std::string, std::vector<std::size_t>> unmatched;
  // Filled from the last rule to the first, so that back() is the earliest one left. If new rules
  // 3 and 7 share a key, the list is {7, 3}: the first old rule takes 3, the second 7, and a third
  // is reported as removed.
  for (std::size_t i = n.vur.size(); i-- > 0;) unmatched[match_key(n.vur[i])].push_back(i);
  std::vector<bool> matched(n.vur.size(), false);
  for (std::size_t i = 0; i < o.vur.size(); ++i) {
    const Rule& before = o.vur[i];
    const long old_line = line_at(old_rules.lines.rules, i);
    auto it = unmatched.find(match_key(before));
    if (it == unmatched.end() || it->second.empty()) {
      diff.rules.push_back({Change::removed, old_line, 0, rule_text(before), {}});
      continue;
    }
    const std::size_t j = it->second.back();
    it->second.pop_back();
    matched[j] = true;
    const Rule& after = n.vur[j];
    std::vector<std::string> differences;
    // Certainties are compared as they are printed, so a difference the text does not show is no
    // change.
    if (real_to_text(before.certainty) != real_to_text(after.certainty))
      differences.push_back("коэффициент " + real_to_text(before.certainty) + " → " +
                            real_to_text(after.certainty));
    if (before.reversibility != after.reversibility)
      differences.push_back("обратимость " + cp866::to_utf8(before.reversibility.str()) + " → " +
                            cp866::to_utf8(after.reversibility.str()));
    // The keys are equal, so a different first premise or polarity can only mean that the two
    // premises were swapped.
    if (before.polarity1 != after.polarity1 || before.premise1 != after.premise1)
      differences.push_back("порядок посылок " + premises_text(before) + " → " +
                            premises_text(after));
    // A pair without differences is left out; a changed rule is shown in its new form.
    if (!differences.empty())
      diff.rules.push_back({Change::changed, old_line, line_at(new_rules.lines.rules, j),
                            rule_text(after), std::move(differences)});
  }
  // New rules that no old one took, in file order, after all removed and changed ones.
  for (std::size_t j = 0; j < n.vur.size(); ++j)
    if (!matched[j])
      diff.rules.push_back(
          {Change::added, 0, line_at(new_rules.lines.rules, j), rule_text(n.vur[j]), {}});

  auto node_text = [](const auto& record) { return std::string_view(record.text); };
  diff_names(NameChange::Kind::terminal, o.terminal_node, old_rules.lines.terminals,
             n.terminal_node, new_rules.lines.terminals, node_text, diff.names);
  diff_names(NameChange::Kind::hypothesis, o.hypotesis_node, old_rules.lines.hypotheses,
             n.hypotesis_node, new_rules.lines.hypotheses, node_text, diff.names);
  auto define_name = [](const Define& d) { return std::string_view(d.variable); };
  diff_names(NameChange::Kind::definition, o.define, old_rules.lines.definitions, n.define,
             new_rules.lines.definitions, define_name, diff.names);
  // A definition kept under its name with another text.
  const auto old_defs = by_text(o.define, old_rules.lines.definitions, define_name);
  const auto new_defs = by_text(n.define, new_rules.lines.definitions, define_name);
  // Names found on one side only were reported by diff_names above and are skipped here. For a
  // repeated name, the first definition on each side is compared.
  for (const auto& [name, at] : old_defs) {
    auto it = new_defs.find(name);
    if (it == new_defs.end()) continue;
    const std::string before(o.define[at.second].expression);
    const std::string after(n.define[it->second.second].expression);
    if (before != after)
      diff.names.push_back({NameChange::Kind::definition, Change::changed, cp866::to_utf8(name),
                            at.first, it->second.first, cp866::to_utf8(before),
                            cp866::to_utf8(after)});
  }
  return diff;
}

}  // namespace vur::cli
