// A command that has written its output need not give a large rule set back table by table (tens
// of milliseconds for a million facts): the end of the process frees it at once. Safe to call from
// any thread, on a store no other thread uses.
#pragma once

#include <cstddef>

#include "engine/kb/fact_store.h"

namespace vur::cli {

// From this many rules a store is left to the end of the process; a smaller one is let go of as
// usual, so that every table is still freed, and seen freed by the leak checker, in the tests.
inline constexpr std::size_t kRulesLeftToProcessEnd = 100'000;

// Empties `store`; its tables are freed now, or by the end of the process when it is large.
void leave_large_store_to_process_end(FactStore& store);

}  // namespace vur::cli
