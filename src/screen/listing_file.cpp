#include "screen/listing_file.h"

#include "engine/kb/listing.h"
#include "platform/system_services.h"

namespace vur {

void write_listing_file(Console& console, const FactStore& store) {
  const std::string text = listing_text(store);
  console.create_output_file(kListingFile);
  try {
    console.write(text);
    console.close_output_file();
  } catch (...) {
    // Output must go back to the screen whatever happened; the first error is the one reported.
    try {
      console.close_output_file();
    } catch (...) {
    }
    delete_file(kListingFile);  // made above, so it is ours
    throw;
  }
}

}  // namespace vur
