// How much memory the process uses, and how much it may use before a piece of work that keeps
// growing has to stop.
#pragma once

#include <cstdint>

namespace vur {

struct MemoryUse {
  std::uint64_t resident = 0;       // bytes in physical memory
  std::uint64_t address_space = 0;  // bytes of address space (what ulimit -v limits)
};

// A limit of 0 is no limit.
struct MemoryLimit {
  std::uint64_t resident = 0;
  std::uint64_t address_space = 0;
};

// From /proc/self/statm; zeros where it cannot be read (then no limit is ever reached).
MemoryUse read_memory_use();

// A quarter of the physical memory for the resident size (a process of that size still ends in
// about a second, the system freeing its memory included); under a finite soft RLIMIT_AS (ulimit
// -v) the address space may grow to that limit less a margin (an eighth of it, at least 64 MiB), so
// that the stop comes before an allocation fails.
MemoryLimit memory_limit_of_machine();
// The soft RLIMIT_AS in bytes (ulimit -v); 0 when the address space is unlimited.
std::uint64_t address_space_limit();
// The same from the given figures (bytes; 0 for an unlimited address space).
MemoryLimit memory_limit_for(std::uint64_t physical_memory, std::uint64_t address_space_limit);

// True when a measured figure has passed its limit.
bool exceeds(const MemoryUse& use, const MemoryLimit& limit);

// A heap object given up on purpose: the end of the process frees it. A leak checker is told so.
void leave_to_process_end(const void* object);

// Gives freed heap memory back to the system (after a large table was emptied), where the C
// library can do so.
void release_free_memory();

}  // namespace vur
