// The temporary listing file lives only as long as the command that viewed or printed it.
#pragma once

#include "engine/kb/fact_store.h"
#include "platform/system_services.h"
#include "screen/console.h"
#include "screen/listing_file.h"

namespace vur {

// Writes the listing file (see write_listing_file) and deletes it when the scope ends, however it
// ends. When the file cannot be made, nothing is there to delete: a file of that name that was
// there before is not the program's own and is never removed.
class ListingFileGuard {
 public:
  ListingFileGuard(Console& console, const FactStore& store) { write_listing_file(console, store); }
  ~ListingFileGuard() { delete_file(kListingFile); }
  ListingFileGuard(const ListingFileGuard&) = delete;
  ListingFileGuard& operator=(const ListingFileGuard&) = delete;
};

}  // namespace vur
