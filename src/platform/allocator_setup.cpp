#include "platform/allocator_setup.h"

#include <algorithm>
#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/memory_use.h"

namespace vur {

namespace {

constexpr std::size_t kLargestPad = std::size_t{8} << 20;
constexpr std::size_t kSmallestPad = std::size_t{128} << 10;  // the C library's own

}  // namespace

std::size_t heap_pad_for(std::size_t address_space_limit) {
  // Where the heap cannot grow in place the C library maps a piece of the pad's size elsewhere:
  // under a limit of the address space a large pad would fail where a small step still fits.
  if (address_space_limit == 0) return kLargestPad;
  return std::clamp(address_space_limit / 32, kSmallestPad, kLargestPad);
}

void set_up_allocator_for_large_loads() {
#if defined(__GLIBC__)
  const auto limit = static_cast<std::size_t>(address_space_limit());
  // A heap of its own per thread grows by what each allocation needs, changing the protection
  // of its mapping every time; the one heap of the process grows by the pad, and the lock the
  // threads then share is seldom taken: the loader allocates in large blocks.
  ::mallopt(M_ARENA_MAX, 1);
  ::mallopt(M_TOP_PAD, static_cast<int>(heap_pad_for(limit)));
#endif
}

}  // namespace vur
