/*
 * Narrows a rule's letter kind to what chaining accepts.
 */
#include "engine/kb/rule_kind.h"

namespace vur {

std::optional<ChainedKind> chained_kind(const Rule& rule) {
  const auto kind = rule_kind(rule);
  // An unknown letter's nullopt compares unequal here, so it passes through unchanged.
  if (kind == ChainedKind::relational && (rule.premise2 != kEmpty || rule.polarity2 != kEmpty))
    return std::nullopt;
  return kind;
}

}  // namespace vur
