// The human-readable listing of the rule set.
#pragma once

#include <string>

#include "engine/kb/fact_store.h"
#include "screen/console.h"

namespace vur {

inline const std::string kListingFile = "$$$$$$$$.$$$";

// Writes the listing into kListingFile through the console's output redirection.
void write_listing_file(Console& console, const FactStore& store);

}  // namespace vur
