// The listing of the rule set in the temporary listing file, for viewing and printing.
#pragma once

#include <string>

#include "engine/kb/fact_store.h"
#include "screen/console.h"

namespace vur {

inline const std::string kListingFile = "$$$$$$$$.$$$";

// Writes the listing into kListingFile through the console's output redirection (CR LF line
// ends). The file is made anew: when anything of that name is there already, PlatformError says
// so and that is left as it was. A file made here that could not be written is removed again.
void write_listing_file(Console& console, const FactStore& store);

// The same listing as CP866 text with LF line ends.
std::string listing_text(const FactStore& store);

}  // namespace vur
