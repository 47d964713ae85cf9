// Tasks started with std::async(std::launch::async | std::launch::deferred), collected where one
// of them failed: the others are waited for before what they read goes away.
//
// Thread safety: called on the thread that owns the futures.
#pragma once

#include <chrono>
#include <future>

namespace vur {

// Waits for every task of the futures that runs on a thread of its own. A future whose result
// was already taken (get() leaves it without a state) is passed over, and so is a deferred task
// (one that no thread could be started for): it has not begun, and never will. Never throws,
// so a catch block may call it before it rethrows.
template <class Futures>
void wait_for_started(Futures& futures) noexcept {
  for (auto& f : futures)
    if (f.valid() && f.wait_for(std::chrono::seconds(0)) != std::future_status::deferred) f.wait();
}

}  // namespace vur
