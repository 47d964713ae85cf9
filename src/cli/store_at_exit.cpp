/*
 * Takes the store's contents over by move, then destroys them at once or parks them on the heap.
 */
#include "cli/store_at_exit.h"

#include <utility>

#include "platform/memory_use.h"

namespace vur::cli {

void leave_large_store_to_process_end(FactStore& store) {
  if (store.vur.size() < kRulesLeftToProcessEnd) {
    FactStore freed_now = std::move(store);
    return;
  }
  auto* kept = new FactStore(std::move(store));
  leave_to_process_end(kept);
}

}  // namespace vur::cli
