#include "platform/cpu_count.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace vur {
namespace {

// Restores the processors the thread may run on when the test ends.
class AffinityKept {
 public:
  AffinityKept() { ::sched_getaffinity(0, sizeof saved_, &saved_); }
  ~AffinityKept() { ::sched_setaffinity(0, sizeof saved_, &saved_); }
  AffinityKept(const AffinityKept&) = delete;
  AffinityKept& operator=(const AffinityKept&) = delete;
  const cpu_set_t& saved() const { return saved_; }

 private:
  cpu_set_t saved_{};
};

TEST(UsableProcessors, CountsOnlyTheProcessorsTheProgramIsBoundTo) {
  AffinityKept kept;
  const int allowed = CPU_COUNT(&kept.saved());
  EXPECT_EQ(usable_processors(), static_cast<unsigned>(allowed));
  // Bound to the first one, then to the first two where there are two.
  cpu_set_t bound;
  CPU_ZERO(&bound);
  int added = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && added < 2; ++cpu) {
    if (!CPU_ISSET(cpu, &kept.saved())) continue;
    CPU_SET(cpu, &bound);
    ++added;
    ASSERT_EQ(::sched_setaffinity(0, sizeof bound, &bound), 0);
    EXPECT_EQ(usable_processors(), static_cast<unsigned>(added));
  }
}

}  // namespace
}  // namespace vur
