// Work over [0, n) split into parts on threads of their own, for the checks of large rule sets.
#pragma once

#include <algorithm>
#include <cstddef>
#include <future>
#include <utility>
#include <vector>

#include "platform/cpu_count.h"
#include "platform/started_tasks.h"

namespace vur::cli {

// How many parts in_parts cuts n items into: none smaller than some thousands of items, no more
// than the processors this process may use (within a cap).
inline std::size_t parts_for(std::size_t n) {
  constexpr std::size_t kSmallest = 1 << 14;
  constexpr unsigned kMostParts = 8;
  return std::clamp<std::size_t>(n / kSmallest, 1, std::min(usable_processors(), kMostParts));
}

// f(part, from, to) for each of parts parts of [0, n) in order, the first on the calling thread.
// Pre: parts >= 1, and the parts write to places of their own. Every part has ended when this
// returns or throws.
template <class F>
void in_these_parts(std::size_t n, std::size_t parts, F&& f) {
  std::vector<std::future<void>> running;
  try {
    for (std::size_t p = 1; p < parts; ++p)
      running.push_back(std::async(std::launch::async | std::launch::deferred,
                                   [&, p] { f(p, n * p / parts, n * (p + 1) / parts); }));
    f(std::size_t{0}, std::size_t{0}, n / parts);
    for (auto& r : running) r.get();
  } catch (...) {
    wait_for_started(running);
    throw;
  }
}

// The same in parts_for(n) parts.
template <class F>
void in_parts(std::size_t n, F&& f) {
  in_these_parts(n, parts_for(n), std::forward<F>(f));
}

}  // namespace vur::cli
