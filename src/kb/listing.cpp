#include "kb/listing.h"

// Placeholder until the listing lands.
namespace vur {
void write_listing_file(Console&, const FactStore&) {}
}  // namespace vur
