// The most memory an operation holds at once beyond what was resident before it.
#pragma once

#include <cstddef>
#include <functional>

namespace vur::bench {

// Runs op once in a forked child and returns how far the child's resident set rose above its
// size at the start of op (VmHWM after op less VmRSS before it; the kernel's high-water mark is
// reset through /proc/self/clear_refs first, and a fresh child starts with it at its own size
// anyway). Freed heap is returned to the system before op, so op cannot reuse pages that are
// already resident. Throws when the child fails.
std::size_t peak_growth_bytes(const std::function<void()>& op);

}  // namespace vur::bench
