// The human-readable listing of the rule set.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/kb/fact_store.h"

namespace vur {

// The listing in CP866, each line ended by '\n'.
std::string listing_text(const FactStore& store);

// The same text handed to write piece by piece as it is made, in pieces of some tens of KiB (the
// last one shorter), so that a listing of any size needs little memory.
void write_listing(const FactStore& store, const std::function<void(std::string_view)>& write);

}  // namespace vur
