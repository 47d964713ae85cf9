#include "platform/worker_threads.h"

#include <exception>
#include <thread>
#include <vector>

namespace vur {

unsigned run_workers(unsigned count, const std::function<void(unsigned worker)>& work) {
  if (count == 0) return 0;
  std::vector<std::exception_ptr> failures(count);
  auto guarded = [&](unsigned worker) {
    try {
      work(worker);
    } catch (...) {
      failures[worker] = std::current_exception();
    }
  };
  unsigned ran = 1;
  {
    std::vector<std::jthread> threads;
    threads.reserve(count - 1);
    for (unsigned worker = 1; worker < count; ++worker, ++ran) {
      try {
        threads.emplace_back(guarded, worker);
      } catch (const std::exception&) {
        // std::system_error when no thread can be made, std::bad_alloc when its state cannot:
        // the workers running share what this one would have done.
        break;
      }
    }
    guarded(0);
    // The threads are joined here, as they go out of scope.
  }
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
  return ran;
}

}  // namespace vur
