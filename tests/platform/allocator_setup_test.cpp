#include "platform/allocator_setup.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace vur {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Without a limit the heap grows in large steps; under one, by a small share of it, so that a
// step taken outside the heap still fits where the C library's own step would.
TEST(AllocatorSetup, TheHeapsStepIsLargeWithoutALimitAndASmallShareOfOne) {
  const struct {
    std::size_t limit;
    std::size_t pad;
  } cases[] = {
      {0, 8 * kMiB},          {std::size_t{1} << 40, 8 * kMiB}, {4096 * kMiB, 8 * kMiB},
      {128 * kMiB, 4 * kMiB}, {30 * kMiB, 30 * kMiB / 32},      {2 * kMiB, 128 * 1024},
  };
  for (const auto& c : cases) EXPECT_EQ(heap_pad_for(c.limit), c.pad) << c.limit;
}

}  // namespace
}  // namespace vur
