// The kinds of rule, read from the kind letter of a rule's record: the one reading of the letters
// for the engine and every front end. Pure functions, safe on any number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/kb/records.h"

namespace vur {

// The kinds in the order in which a node's rules are used.
enum class ChainedKind : std::uint8_t { simple, conjunction, disjunction, relational };
inline constexpr std::size_t kChainedKindCount = 4;

// "s" simple, "a" AND, "o" OR, "f" relational; none for any other letter.
constexpr std::optional<ChainedKind> rule_kind(std::string_view letter) {
  if (letter == "s") return ChainedKind::simple;
  if (letter == "a") return ChainedKind::conjunction;
  if (letter == "o") return ChainedKind::disjunction;
  if (letter == "f") return ChainedKind::relational;
  return std::nullopt;
}
inline std::optional<ChainedKind> rule_kind(const Rule& rule) {
  return rule_kind(rule.kind.str());
}

// AND and OR rules, whose two premises are both nodes.
constexpr bool has_two_premises(std::optional<ChainedKind> kind) {
  return kind == ChainedKind::conjunction || kind == ChainedKind::disjunction;
}
inline bool has_two_premises(const Rule& rule) {
  return has_two_premises(rule_kind(rule));
}
// A relational rule, whose first premise is an expression.
inline bool is_relational(const Rule& rule) {
  return rule_kind(rule) == ChainedKind::relational;
}

// The kind under which the chaining uses the rule: its letter's, but a relational rule only when
// its second premise and polarity are both "empty"; none for a rule the chaining passes over.
std::optional<ChainedKind> chained_kind(const Rule& rule);

}  // namespace vur
