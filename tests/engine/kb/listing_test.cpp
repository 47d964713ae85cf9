#include "engine/kb/listing.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp866.h"

namespace vur {
namespace {

// One entry of every table, a rule left out (an unknown reversibility) and one of an unknown
// kind, which is listed without its conclusion.
FactStore every_entry() {
  FactStore store;
  store.vur.add_last(Rule{"a", "д"_cp, "грипп"_cp, "pos", "жар"_cp, "neg", "насморк"_cp, 0.7});
  store.vur.add_last(Rule{"s", "x", "пропущено"_cp, "pos", "a", "empty", "empty", 1});
  store.vur.add_last(Rule{"z", "n", "без вывода"_cp, "pos", "a", "pos", "b", 2.5e9});
  store.vur.add_last(Rule{"f", "r", "жар"_cp, "pos", "t > 38", "empty", "empty", 1.0 / 3});
  store.define.add_last({"t", "a+b"});
  store.terminal_node.add_last({"насморк"_cp});
  store.terminal_node.add_last({"a"});
  store.hypotesis_node.add_last({"грипп"_cp});
  return store;
}

TEST(Listing, TheWholeListingInTableOrder) {
  EXPECT_EQ(cp866::to_utf8(listing_text(every_entry())),
            "ПРАВИЛО (обратимое) коэффициент определенности: 0.7\n"
            "       ЕСЛИ жар \n"
            "       И насморк ОТРИЦАЕТСЯ \n"
            "       ТО   грипп\n"
            "ПРАВИЛО (необратимое) коэффициент определенности: 2.5E+09\n"
            "       ЕСЛИ a \n"
            "ПРАВИЛО (обратимое) коэффициент определенности: 0.33333333333\n"
            "       ЕСЛИ t > 38 \n"
            "       ТО   жар\n"
            "ОБЩАЯ ЦЕЛЬ (переменная:t,выражение:a+b)\n"
            "ФАКТ (насморк).\n"
            "ФАКТ (a).\n"
            "ГИПОТЕЗА (грипп).\n");
}

// Made in pieces, the listing is the same text wherever it is cut, even where a cut falls on
// the border of two tables or on an entry without text; in UTF-8 it is the CP866 text converted.
TEST(Listing, RangesOfEntriesJoinedAreTheWholeListing) {
  const FactStore store = every_entry();
  const std::size_t entries = listing_entries(store);
  ASSERT_EQ(entries, 8u);
  const std::string whole = listing_text(store);
  for (const ListingEncoding encoding : {ListingEncoding::cp866, ListingEncoding::utf8}) {
    for (std::size_t first = 0; first <= entries; ++first) {
      for (std::size_t second = first; second <= entries; ++second) {
        std::string joined;
        append_listing_entries(store, 0, first, joined, encoding);
        append_listing_entries(store, first, second, joined, encoding);
        append_listing_entries(store, second, entries, joined, encoding);
        EXPECT_EQ(joined, encoding == ListingEncoding::utf8 ? cp866::to_utf8(whole) : whole)
            << "cut at " << first << " and " << second;
      }
    }
  }
  std::string beyond;
  append_listing_entries(store, entries, entries + 5, beyond);
  EXPECT_EQ(beyond, "");
}

}  // namespace
}  // namespace vur
