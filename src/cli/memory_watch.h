// A look at the memory the process uses, at most every 50 ms: a consultation that keeps growing
// is stopped before it would take more than the process may.
//
// Thread safety: one watch per thread.
#pragma once

#include <chrono>

#include "platform/memory_use.h"

namespace vur::cli {

class MemoryWatch {
 public:
  explicit MemoryWatch(MemoryLimit limit = memory_limit_of_machine()) : limit_(limit) {}

  // True when the use measured now is past the limit; false without a look when the last one
  // is recent.
  bool exceeded() {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_check_) return false;
    next_check_ = now + std::chrono::milliseconds(50);
    return exceeds(read_memory_use(), limit_);
  }

 private:
  MemoryLimit limit_;
  std::chrono::steady_clock::time_point next_check_{};
};

}  // namespace vur::cli
