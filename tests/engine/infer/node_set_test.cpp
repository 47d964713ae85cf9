// The per-node containers of a consultation, sparse and dense, against the standard containers
// under random insertions and removals (the sparse set's removal shifts entries back).
#include "engine/infer/node_set.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <set>

namespace vur {
namespace {

// The generator is reseeded for each representation, so sparse and dense go through the same
// sequence. About half of the steps erase, whether or not the id is present, so removing an absent
// id is exercised as well.
TEST(NodeSet, RandomInsertionsAndRemovalsAgreeWithAStandardSet) {
  for (const bool dense : {false, true}) {
    SCOPED_TRACE(dense ? "dense" : "sparse");
    std::mt19937 random(7);
    NodeSet set;
    if (dense) set.make_dense(300);
    std::set<NodeId> expected;
    for (int step = 0; step < 200'000; ++step) {
      // Few distinct ids, so that runs of collisions form and removals shift them.
      const NodeId node = random() % 300;
      if (random() % 2) {
        EXPECT_EQ(set.insert(node), expected.insert(node).second) << step;
      } else {
        set.erase(node);
        expected.erase(node);
      }
      ASSERT_EQ(set.size(), expected.size()) << step;
      // Membership is read through insert itself: true means the id was absent, and the erase then
      // undoes the probe, so the sweep leaves the contents as it found them.
      if (step % 1000 == 0)
        for (NodeId n = 0; n < 300; ++n) {
          const bool absent = set.insert(n);
          ASSERT_EQ(!absent, expected.count(n) == 1) << step << " " << n;
          if (absent) set.erase(n);
        }
    }
  }
}

TEST(NodeValues, KeepsTheFirstValueOfEachNode) {
  for (const bool dense : {false, true}) {
    SCOPED_TRACE(dense ? "dense" : "sparse");
    std::mt19937 random(11);
    NodeValues values;
    if (dense) values.make_dense(5000);
    std::map<NodeId, double> expected;
    // 20,000 draws over 5,000 ids give an id about four insertions on average, each with a
    // different value, so an overwrite would show. Some ids are likely never drawn, which
    // exercises the null result of find.
    for (int i = 0; i < 20'000; ++i) {
      const NodeId node = random() % 5000;
      const double value = i;
      values.insert(node, value);
      // emplace leaves an existing entry alone, which is the rule insert is held to.
      expected.emplace(node, value);
    }
    for (NodeId n = 0; n < 5000; ++n) {
      const double* found = values.find(n);
      const auto it = expected.find(n);
      ASSERT_EQ(found != nullptr, it != expected.end()) << n;
      if (found) {
        EXPECT_EQ(*found, it->second) << n;
      }
    }
    values.clear();
    EXPECT_EQ(values.find(expected.begin()->first), nullptr);
  }
}

// A value is present whatever its bits, NaNs of any payload included.
TEST(NodeValues, EveryValueIsPresentOnceInserted) {
  const double values[] = {0.0,
                           -0.0,
                           -1.0,
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::signaling_NaN(),
                           std::bit_cast<double>(std::uint64_t{0x7FF4'A5E1'7000'0001}),
                           std::bit_cast<double>(std::uint64_t{0xFFF0'0000'0000'0001})};
  for (const bool dense : {false, true}) {
    SCOPED_TRACE(dense ? "dense" : "sparse");
    NodeValues kept;
    if (dense) kept.make_dense(std::size(values));
    for (NodeId n = 0; n < std::size(values); ++n) kept.insert(n, values[n]);
    for (NodeId n = 0; n < std::size(values); ++n) {
      const double* found = kept.find(n);
      ASSERT_NE(found, nullptr) << n;
      // A NaN is unequal even to itself, so only its being a NaN is checked, not its payload. The
      // other values are compared by bits, because 0.0 == -0.0 would hide a lost sign.
      if (std::isnan(values[n]))
        EXPECT_TRUE(std::isnan(*found)) << n;
      else
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*found), std::bit_cast<std::uint64_t>(values[n]))
            << n;
    }
  }
}

}  // namespace
}  // namespace vur
