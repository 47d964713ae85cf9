#include "screen/listing_file.h"

#include "engine/kb/listing.h"

namespace vur {

void write_listing_file(Console& console, const FactStore& store) {
  const std::string text = listing_text(store);
  console.open_output_file(kListingFile);
  try {
    console.write(text);
  } catch (...) {
    // Output must go back to the screen whatever happened; the first error is the one reported.
    try {
      console.close_output_file();
    } catch (...) {
    }
    throw;
  }
  console.close_output_file();
}

}  // namespace vur
