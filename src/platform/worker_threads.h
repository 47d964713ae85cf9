// Work shared by a few threads, for a process that may be unable to start as many as it asks
// for (a low limit of memory or of processes): it then gets by with fewer, down to the calling
// thread alone, and no failure of a worker ends the program.
//
// Thread safety: work is called on several threads at once; it takes its items from something
// shared (an atomic counter, say), since fewer workers than asked for may run.
#pragma once

#include <functional>

namespace vur {

// Runs work(worker) for the workers 0 to count - 1 at once: worker 0 on the calling thread, each
// other one on a thread of its own where one can be started (the first that cannot be ends the
// starting). Returns when every worker that ran has ended: the number of them (at least 1 when
// count is). The first exception a worker threw, in worker order, is thrown again then.
unsigned run_workers(unsigned count, const std::function<void(unsigned worker)>& work);

}  // namespace vur
