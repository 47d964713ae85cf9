// The human-readable listing of the rule set.
#pragma once

#include <string>

#include "kb/fact_store.h"
#include "platform/console.h"

namespace vur {

inline const std::string kListingFile = "$$$$$$$$.$$$";

// Writes the listing into kListingFile through the console's output redirection.
void write_listing_file(Console& console, const FactStore& store);

// The same listing as CP866 text with LF line ends.
std::string listing_text(const FactStore& store);

}  // namespace vur
