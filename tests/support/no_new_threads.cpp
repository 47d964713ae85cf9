/*
 * Swaps the process-wide default thread attributes for ones with a 2^50-byte stack, and puts the
 * saved ones back when the object is destroyed.
 */
#include "support/no_new_threads.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace vur::test {

NoNewThreads::NoNewThreads() {
  EXPECT_EQ(pthread_getattr_default_np(&old_), 0);
  pthread_attr_t huge;
  pthread_attr_init(&huge);
  EXPECT_EQ(pthread_attr_setstacksize(&huge, std::size_t{1} << 50), 0);
  EXPECT_EQ(pthread_setattr_default_np(&huge), 0);
  pthread_attr_destroy(&huge);
}

NoNewThreads::~NoNewThreads() {
  pthread_setattr_default_np(&old_);
  pthread_attr_destroy(&old_);
}

}  // namespace vur::test
