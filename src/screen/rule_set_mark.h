// What the rule set in memory was when it was last loaded or saved, to tell whether it changed
// since. It holds the change counters of the four rule-set tables, not their records, so taking
// and comparing one costs the same for any size of rule set.
#pragma once

#include <cstdint>

#include "engine/kb/fact_store.h"

namespace vur {

struct RuleSetMark {
  std::uint64_t vur = 0;
  std::uint64_t terminal_node = 0;
  std::uint64_t hypotesis_node = 0;
  std::uint64_t define = 0;
  bool operator==(const RuleSetMark&) const = default;
};

// The consultation's tables do not count: a consultation leaves the rule set as it was.
inline RuleSetMark mark_of(const FactStore& store) {
  return {store.vur.version(), store.terminal_node.version(), store.hypotesis_node.version(),
          store.define.version()};
}

}  // namespace vur
