// Tables of slots found by linear probing from a hash: the slots moved into a table of another
// size (a power of two), each to the first free slot from its hash.
//
// Thread safety: none of its own; the caller owns the vector.
#pragma once

#include <cstddef>
#include <vector>

namespace vur {

// Slot: copyable, with a member hash; free(slot) tells a free slot. Every slot of the new table
// starts as Slot{}, which free must hold for.
template <class Slot, class Free>
void move_probed_slots(std::vector<Slot>& slots, std::size_t size, Free&& free) {
  std::vector<Slot> old(size, Slot{});
  old.swap(slots);
  const std::size_t mask = slots.size() - 1;
  for (const Slot& slot : old) {
    if (free(slot)) continue;
    std::size_t i = slot.hash & mask;
    while (!free(slots[i])) i = (i + 1) & mask;
    slots[i] = slot;
  }
}

}  // namespace vur
