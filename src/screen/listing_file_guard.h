// The temporary listing file lives only as long as the command that viewed or printed it.
#pragma once

#include "platform/system_services.h"
#include "screen/listing_file.h"

namespace vur {

// Deletes the listing file when the scope ends, however it ends.
class ListingFileGuard {
 public:
  ListingFileGuard() = default;
  ~ListingFileGuard() { delete_file(kListingFile); }
  ListingFileGuard(const ListingFileGuard&) = delete;
  ListingFileGuard& operator=(const ListingFileGuard&) = delete;
};

}  // namespace vur
