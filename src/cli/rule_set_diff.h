// What changed between two versions of a rule set: rules matched by kind, conclusion and
// premises with their polarities; nodes, hypotheses and definitions by their texts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/input_files.h"

namespace vur::cli {

enum class Change { added, removed, changed };

struct RuleChange {
  Change change = Change::changed;
  long old_line = 0;  // 0 for an added rule
  long new_line = 0;  // 0 for a removed rule
  std::string rule;   // UTF-8: the rule as it reads (the new one when changed)
  // changed: each difference as "WHAT OLD → NEW" (UTF-8): the certainty, the reversibility, the
  // order of the premises.
  std::vector<std::string> differences;
};

struct NameChange {
  enum class Kind { terminal, hypothesis, definition };
  Kind kind = Kind::terminal;
  Change change = Change::added;
  std::string text;  // UTF-8: the node text or the definition's name
  long old_line = 0;
  long new_line = 0;
  std::string old_expression, new_expression;  // a changed definition, UTF-8
};

struct RuleSetDiff {
  std::vector<RuleChange> rules;  // removed and changed in the old file's order, then added
  std::vector<NameChange> names;
  bool empty() const { return rules.empty() && names.empty(); }
};

RuleSetDiff diff_rule_sets(const LoadedRuleSet& old_rules, const LoadedRuleSet& new_rules);

// "s \"A\" <- pos \"B\"", "a \"A\" <- pos \"B\", neg \"C\"", "f \"A\" <- pos \"x > 1\"" (UTF-8).
std::string rule_text(const Rule& rule);

}  // namespace vur::cli
