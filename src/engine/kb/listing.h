// The human-readable listing of the rule set.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/kb/fact_store.h"

namespace vur {

// The listing in CP866, each line ended by '\n'.
std::string listing_text(const FactStore& store);

// The listing is made of entries, one for each rule, definition, fact and hypothesis in that
// order; a rule with a value outside the known lists is an entry without text.
std::size_t listing_entries(const FactStore& store);
enum class ListingEncoding { cp866, utf8 };
// The text of the entries [from, to) appended to out: the listing is these texts of consecutive
// ranges joined. In UTF-8 it is the CP866 text converted, for a listing written out of the
// program. Safe on several threads at once over one store that nobody changes.
void append_listing_entries(const FactStore& store, std::size_t from, std::size_t to,
                            std::string& out, ListingEncoding encoding = ListingEncoding::cp866);

}  // namespace vur
