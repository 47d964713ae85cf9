/*
 * Checks how memory limits are worked out, when a use exceeds them, and how the process's own use
 * is measured. The limit tests with tables pass in their figures, so they do not depend on the
 * machine. The tests that read the process or the machine check growth and bounds instead of exact
 * figures. A zero limit means no limit throughout.
 */
#include "platform/memory_use.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace vur {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

TEST(MemoryLimit, AQuarterOfThePhysicalMemoryAndTheAddressSpaceLimitLessAMargin) {
  struct Case {
    std::uint64_t physical, address_space_limit;
    MemoryLimit expected;
  };
  // The margin is the larger of an eighth and 64 MiB: 8 GiB loses 1 GiB, but an eighth of 256 MiB
  // is only 32 MiB, so 64 are taken off and 192 remain. Where the margin uses up the limit, the
  // result is 1, since 0 would switch the check off.
  const Case cases[] = {
      {24 * kGiB, 0, {6 * kGiB, 0}},                    // no ulimit -v
      {24 * kGiB, 8 * kGiB, {6 * kGiB, 7 * kGiB}},      // an eighth kept free
      {24 * kGiB, 256 * kMiB, {6 * kGiB, 192 * kMiB}},  // at least 64 MiB
      {24 * kGiB, 32 * kMiB, {6 * kGiB, 1}},            // too small: stop at once
      {0, 0, {0, 0}},                                   // nothing known: no limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address_space_limit);
    const MemoryLimit limit = memory_limit_for(c.physical, c.address_space_limit);
    EXPECT_EQ(limit.resident, c.expected.resident);
    EXPECT_EQ(limit.address_space, c.expected.address_space);
  }
}

TEST(MemoryLimit, ExceededByEitherFigureAndNeverByAZeroLimit) {
  struct Case {
    MemoryUse use;
    MemoryLimit limit;
    bool exceeded;
  };
  // A figure equal to its limit is still within it: 100 against 100 passes, 101 does not.
  const Case cases[] = {
      {{100, 100}, {100, 100}, false}, {{101, 0}, {100, 100}, true}, {{0, 101}, {100, 100}, true},
      {{kGiB, kGiB}, {0, 0}, false},   {{101, 101}, {0, 100}, true}, {{101, 99}, {0, 100}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(exceeds(c.use, c.limit), c.exceeded)
        << c.use.resident << "/" << c.use.address_space << " against " << c.limit.resident << "/"
        << c.limit.address_space;
}

// Touched memory counts in both figures; memory only reserved counts in the address space.
TEST(MemoryUse, ResidentGrowsWithMemoryTouchedAddressSpaceWithMemoryReserved) {
  const MemoryUse before = read_memory_use();
  ASSERT_GT(before.resident, 0u);
  EXPECT_GE(before.address_space, before.resident);
  constexpr std::size_t kSize = 64 * kMiB;
  auto touched = std::make_unique<char[]>(kSize);
  std::memset(touched.get(), 1, kSize);
  const MemoryUse after_touching = read_memory_use();
  EXPECT_GE(after_touching.resident, before.resident + kSize / 2);
  EXPECT_GE(after_touching.address_space, before.address_space + kSize / 2);

  // Plain new leaves the bytes unset; make_unique would zero them and so touch the pages.
  std::unique_ptr<char[]> reserved(new char[4 * kSize]);  // left untouched
  char* volatile keep = reserved.get();                   // so that it is really allocated
  static_cast<void>(keep);
  const MemoryUse after_reserving = read_memory_use();
  EXPECT_GE(after_reserving.address_space, after_touching.address_space + 4 * kSize);
  EXPECT_LT(after_reserving.resident, after_touching.resident + kSize);
  EXPECT_EQ(touched[kSize - 1], 1);
}

TEST(MemoryLimit, OfThisMachineHasAResidentLimit) {
  EXPECT_GT(memory_limit_of_machine().resident, 0u);
}

}  // namespace
}  // namespace vur
