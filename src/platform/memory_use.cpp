/*
 * Measures the process's memory and works out the limits it is compared with. read_memory_use
 * gives the current figures, memory_limit_of_machine feeds the machine's memory and RLIMIT_AS into
 * memory_limit_for, and exceeds compares the two. Zero stands for an unknown figure or no limit
 * throughout, so a failed query never causes a stop.
 */
#include "platform/memory_use.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define VUR_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define VUR_LEAK_CHECKER 1
#endif
#endif
#if defined(VUR_LEAK_CHECKER)
#include <sanitizer/lsan_interface.h>
#endif

namespace vur {

MemoryUse read_memory_use() {
  MemoryUse use;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return use;
  unsigned long long pages_total = 0;
  unsigned long long pages_resident = 0;
  // The first two fields of statm are total and resident size, counted in pages, not bytes.
  const int read = std::fscanf(statm, "%llu %llu", &pages_total, &pages_resident);
  std::fclose(statm);
  if (read != 2) return use;
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) return use;
  use.address_space = pages_total * static_cast<std::uint64_t>(page);
  use.resident = pages_resident * static_cast<std::uint64_t>(page);
  return use;
}

MemoryLimit memory_limit_for(std::uint64_t physical_memory, std::uint64_t address_space_limit) {
  constexpr std::uint64_t kMinMargin = std::uint64_t{64} << 20;
  MemoryLimit limit;
  // Unknown physical memory comes in as 0 and gives 0, no limit.
  limit.resident = physical_memory / 4;
  if (address_space_limit != 0) {
    // A limit of 1 GiB has a margin of 128 MiB and leaves 896 MiB; for 256 MiB an eighth is only
    // 32 MiB, so the 64 MiB minimum applies and leaves 192 MiB.
    const std::uint64_t margin = std::max(address_space_limit / 8, kMinMargin);
    // A limit smaller than the margin still stops at once rather than never.
    limit.address_space = address_space_limit > margin ? address_space_limit - margin : 1;
  }
  return limit;
}

MemoryLimit memory_limit_of_machine() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::uint64_t physical =
      pages > 0 && page > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page)
                            : 0;
  return memory_limit_for(physical, address_space_limit());
}

std::uint64_t address_space_limit() {
  rlimit as{};
  if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
    return static_cast<std::uint64_t>(as.rlim_cur);
  return 0;
}

bool exceeds(const MemoryUse& use, const MemoryLimit& limit) {
  // The comparison is strict: a figure equal to its limit has not passed it.
  return (limit.resident != 0 && use.resident > limit.resident) ||
         (limit.address_space != 0 && use.address_space > limit.address_space);
}

void leave_to_process_end([[maybe_unused]] const void* object) {
#if defined(VUR_LEAK_CHECKER)
  // Must be given the start of a live heap block; the call only silences the leak report and frees
  // nothing.
  __lsan_ignore_object(object);
#endif
}

void release_free_memory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

}  // namespace vur
