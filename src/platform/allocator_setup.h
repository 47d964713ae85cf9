// How the C library's allocator is set up for a command that loads a large rule set at once.
#pragma once

#include <cstddef>

namespace vur {

// One heap for every thread, grown in large steps: a rule file read on many threads at once then
// costs a few calls to the system instead of one per page or two that each thread's own heap
// would take, each of them waiting for the other threads' page faults. Call it once, before any
// second thread is started; where the C library has no such settings it does nothing.
void set_up_allocator_for_large_loads();

// The step by which that heap grows, for a limit of the address space in bytes (0: none): large,
// and under a limit a small share of it.
std::size_t heap_pad_for(std::size_t address_space_limit);

}  // namespace vur
