// The human-readable listing of the rule set.
#pragma once

#include <string>

#include "engine/kb/fact_store.h"

namespace vur {

// The listing in CP866, each line ended by '\n'.
std::string listing_text(const FactStore& store);

}  // namespace vur
