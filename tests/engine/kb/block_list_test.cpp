/*
 * Runs a block-based list beside a std::deque that receives the same changes, and compares the two
 * from both ends, by iterator and by index. The first test draws thousands of random operations;
 * each must change list and model alike, since later steps build on the result. The second keeps
 * raw pointers to records and checks that work at the ends, and joining another list on, leaves
 * them valid.
 */
#include "engine/kb/block_list.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

namespace vur {
namespace {

// Long enough that every record holds memory of its own: a record built, moved or destroyed
// wrongly shows under the address sanitizer.
std::string record(int i) {
  return "record number " + std::to_string(i) + " of the list under test";
}

// The assertions here return from this helper only, so a caller that must stop has to ask
// HasFatalFailure itself.
void expect_same(const BlockList<std::string>& list, const std::deque<std::string>& model) {
  ASSERT_EQ(list.size(), model.size());
  ASSERT_EQ(list.empty(), model.empty());
  ASSERT_TRUE(std::equal(list.begin(), list.end(), model.begin(), model.end()));
  // The stride keeps this to at most 50 indexed reads: 120 records give a stride of 3 and 40
  // reads.
  for (std::size_t i = 0; i < model.size(); i += 1 + model.size() / 50)
    ASSERT_EQ(list[i], model[i]);
  if (model.empty()) return;
  ASSERT_EQ(list.front(), model.front());
  ASSERT_EQ(list.back(), model.back());
  // Backwards from the end.
  auto it = list.end();
  for (auto m = model.rbegin(); m != model.rend(); ++m) ASSERT_EQ(*--it, *m);
  ASSERT_TRUE(it == list.begin());
}

// Removal needs a record, so on an empty model the draws 55 to 79 fall through to the splice
// branch instead.
TEST(BlockList, BehavesAsADequeUnderEveryChange) {
  constexpr int kCapacity = BlockList<std::string>::kCapacity;
  std::mt19937 random(12345);
  BlockList<std::string> list;
  std::deque<std::string> model;
  int next = 0;
  for (int step = 0; step < 6000; ++step) {
    const int op = static_cast<int>(random() % 100);
    if (op < 35) {
      list.emplace_back(record(next));
      model.push_back(record(next++));
    } else if (op < 55) {
      list.emplace_front(record(next));
      model.push_front(record(next++));
    } else if (op < 65 && !model.empty()) {
      list.pop_back();
      model.pop_back();
    } else if (op < 80 && !model.empty()) {
      // Anywhere, and now and then exactly at the first or the last record.
      const std::size_t at = op < 70 ? random() % model.size() : op < 75 ? 0 : model.size() - 1;
      // Draws 65 to 69 pick any position, 70 to 74 the first and 75 to 79 the last. Each range
      // holds odd and even numbers, so both extract and erase meet every case.
      auto it = list.begin();
      for (std::size_t k = 0; k < at; ++k) ++it;
      if (op % 2) {
        EXPECT_EQ(list.extract(it), model[at]);
      } else {
        list.erase(it);
      }
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (op < 90) {
      // A list of its own joined on, at times empty, at times of several blocks.
      BlockList<std::string> other;
      const int count = static_cast<int>(random() % (2 * kCapacity + 3));
      for (int k = 0; k < count; ++k) {
        other.emplace_back(record(next));
        model.push_back(record(next++));
      }
      if (count % 3 == 0 && count > 0) {
        other.emplace_front(record(next));
        // The record put in front of the other list belongs before the count records already
        // appended to the model. With count 3, the model's tail 10, 11, 12 becomes 13, 10, 11, 12.
        model.insert(model.end() - count, record(next++));
      }
      list.splice_back(std::move(other));
      EXPECT_TRUE(other.empty());
      EXPECT_TRUE(other.begin() == other.end());
    } else if (op < 93) {
      BlockList<std::string> copy(list);
      expect_same(copy, model);
      // From here on the list lives on the copied records, so later steps also test that a copy
      // can be changed.
      list = std::move(copy);
    } else if (op < 94) {
      list.clear();
      model.clear();
    } else {
      expect_same(list, model);
    }
    if (HasFatalFailure()) FAIL() << "at step " << step;
  }
  expect_same(list, model);
}

TEST(BlockList, RecordsStayInPlaceWhileTheEndsChange) {
  BlockList<std::string> list;
  std::vector<const std::string*> places;
  for (int i = 0; i < 500; ++i) places.push_back(&list.emplace_back(record(i)));
  for (int i = 0; i < 500; ++i) list.emplace_front(record(-i));
  BlockList<std::string> more;
  for (int i = 0; i < 300; ++i) more.emplace_back(record(1000 + i));
  const std::string* joined = &more.front();
  list.splice_back(std::move(more));
  list.pop_back();
  // Erasing the first or the last record moves no other one.
  const std::string* second = &*std::next(list.begin());
  const std::string* before_last = &*std::prev(list.end(), 2);
  const std::string second_text = *second;
  const std::string before_last_text = *before_last;
  // The texts were copied beforehand because the pointers alone could not show that a record had
  // been overwritten.
  list.erase(list.begin());
  list.erase(std::prev(list.end()));
  EXPECT_EQ(*second, second_text);
  EXPECT_EQ(*before_last, before_last_text);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(*places[static_cast<std::size_t>(i)], record(i));
  EXPECT_EQ(*joined, record(1000));
  // The 500 front insertions put places[0] at index 500, and erasing the first record brings it to
  // 499.
  EXPECT_EQ(list[499], record(0));
  // Of the records 1000 to 1299 joined on, pop_back took 1299 and the erase took 1298.
  EXPECT_EQ(list.back(), record(1297));
}

}  // namespace
}  // namespace vur
