#include "platform/allocator_setup.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vur {

void set_up_allocator_for_large_loads() {
#if defined(__GLIBC__)
  // A heap of its own per thread grows by what each allocation needs, changing the protection
  // of its mapping every time; the one heap of the process grows by the pad below, and the lock
  // the threads then share is seldom taken: the loader allocates in large blocks.
  constexpr int kTopPad = 64 << 20;
  ::mallopt(M_ARENA_MAX, 1);
  ::mallopt(M_TOP_PAD, kTopPad);
#endif
}

}  // namespace vur
