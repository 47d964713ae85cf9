/*
 * Runs run_workers over a shared counter of work items to check that the work is done exactly once
 * whether four workers run or only the caller does, and that an exception thrown in one worker
 * reaches the caller after all have ended.
 */
#include "platform/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

#include "support/no_new_threads.h"

namespace vur {
namespace {

// Items taken from a shared counter, as run_workers asks: each is done once by whichever
// workers run.
struct Items {
  explicit Items(std::size_t n) : done(n) {}
  std::vector<std::atomic<int>> done;
  std::atomic<std::size_t> next{0};
  void work() {
    // fetch_add hands out each index once, so two workers never share an item; each worker stops
    // on its first index past the end, leaving next above done.size().
    for (std::size_t i; (i = next.fetch_add(1)) < done.size();) ++done[i];
  }
  bool each_once() const {
    for (const auto& d : done)
      if (d.load() != 1) return false;
    return true;
  }
};

TEST(WorkerThreads, AllWorkersRunWhereThreadsCanStartAndTheCallerAloneWhereNone) {
  {
    Items items(1000);
    EXPECT_EQ(run_workers(4, [&](unsigned) { items.work(); }), 4u);
    EXPECT_TRUE(items.each_once());
  }
  test::NoNewThreads no_threads;
  Items items(1000);
  std::vector<unsigned> workers;
  EXPECT_EQ(run_workers(4,
                        [&](unsigned worker) {
                          // This push_back has no lock and relies on the caller being the sole
                          // worker.
                          workers.push_back(worker);
                          items.work();
                        }),
            1u);
  EXPECT_TRUE(items.each_once());
  EXPECT_EQ(workers, std::vector<unsigned>{0});
}

TEST(WorkerThreads, AFailureOfAWorkerOnAThreadOfItsOwnIsThrownOnTheCaller) {
  std::atomic<int> ended{0};
  EXPECT_THROW(run_workers(3,
                           [&](unsigned worker) {
                             // Counted before the throw, so the failing worker is included in the
                             // 3.
                             ++ended;
                             if (worker == 2) throw std::bad_alloc();
                           }),
               std::bad_alloc);
  EXPECT_EQ(ended.load(), 3) << "every worker has ended before the failure is thrown";
}

}  // namespace
}  // namespace vur
