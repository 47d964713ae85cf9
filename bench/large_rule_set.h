// A rule set of a million facts (about 64 MiB saved) shaped like a big real one: 650,000 rules of
// every kind, 200,000 terminal nodes, 100,000 hypotheses and 50,000 definitions.
#pragma once

#include "engine/kb/fact_store.h"

namespace vur::bench {

FactStore large_rule_set();

}  // namespace vur::bench
