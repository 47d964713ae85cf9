// A process that cannot start threads, as under a low limit of memory: for tests of the ways the
// program gets by without them.
#pragma once

#include <pthread.h>

namespace vur::test {

// While it lives, every thread started would need a stack larger than any address space, so
// pthread_create fails with EAGAIN as it does when memory runs short (std::thread throws
// std::system_error; std::async with launch::deferred allowed defers the task).
// Pre: no other thread of the test program starts threads meanwhile.
class NoNewThreads {
 public:
  NoNewThreads();
  ~NoNewThreads();
  NoNewThreads(const NoNewThreads&) = delete;
  NoNewThreads& operator=(const NoNewThreads&) = delete;

 private:
  pthread_attr_t old_{};
};

}  // namespace vur::test
