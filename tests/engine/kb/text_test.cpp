#include "engine/kb/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace vur {
namespace {

std::string sample(int i) {
  return "узел " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 40), 'x');
}

TEST(Text, ReadsLikeTheStringItWasMadeFrom) {
  const Text empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty, "");
  const Text placeholder("empty");
  EXPECT_EQ(placeholder, "empty");
  EXPECT_EQ(placeholder.size(), 5u);
  const std::string long_text(100000, 'z');
  for (const std::string& s : {std::string("a"), std::string("кашель сухой"), long_text}) {
    const Text t(s);
    EXPECT_EQ(t, s);
    EXPECT_EQ(t.str(), s);
    EXPECT_EQ(std::string_view(t), s);
    EXPECT_EQ(t.size(), s.size());
    EXPECT_EQ("<" + t + ">", "<" + s + ">");
    EXPECT_EQ(std::hash<Text>{}(t), std::hash<std::string_view>{}(s));
  }
  EXPECT_LT(Text("a"), Text("b"));
  EXPECT_NE(Text("a"), Text("ab"));
  const std::set<Text> ordered{"b", "a", "c", "a"};
  EXPECT_EQ(ordered.size(), 3u);
  EXPECT_EQ(*ordered.begin(), "a");
}

TEST(Text, TextsOfAWriterOutliveItAndEveryBlockIsFreedWithItsLastText) {
  std::vector<Text> kept;
  std::vector<std::string> expected;
  {
    TextWriter writer;
    // Enough texts for many blocks, a few of them too long to share one.
    for (int i = 0; i < 20000; ++i) {
      const std::string s = i % 997 == 0 ? std::string(Text::kSharedBlockSize / 2, 'y') : sample(i);
      Text t = writer.make(s);
      // A text dropped at once frees nothing the writer still fills.
      if (i % 3 == 0) continue;
      kept.push_back(std::move(t));
      expected.push_back(s);
    }
    EXPECT_EQ(writer.make(""), "");
    EXPECT_EQ(writer.make("empty"), "empty");
  }
  ASSERT_EQ(kept.size(), expected.size());
  for (std::size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(kept[i], expected[i]) << i;
  // Copies and assignments count; the address sanitizer finds a block freed early or never.
  std::vector<Text> copies(kept.begin(), kept.end());
  kept.clear();
  Text assigned = copies.front();
  assigned = copies.back();
  const Text& same = assigned;
  assigned = same;
  EXPECT_EQ(assigned, expected.back());
  for (std::size_t i = 0; i < copies.size(); i += 7) ASSERT_EQ(copies[i], expected[i]) << i;
}

// The length of a text is kept with its characters, in one or two bytes up to the longest text a
// shared block takes and in a block of its own beyond: each length on either side of those limits,
// made one after another so that some of them also end a block or start the next one.
TEST(Text, EveryLengthReadsBackAsItWasMadeOwnedOrBorrowed) {
  const std::size_t lengths[] = {1,
                                 2,
                                 126,
                                 127,
                                 128,
                                 129,
                                 255,
                                 256,
                                 4095,
                                 4096,
                                 8191,
                                 8192,
                                 16383,
                                 Text::kLongestShared,
                                 Text::kLongestShared + 1,
                                 65535,
                                 65536,
                                 70000};
  std::vector<std::string> expected;
  std::vector<Text> made;
  {
    TextWriter writer;
    for (int round = 0; round < 12; ++round)
      for (std::size_t length : lengths) {
        std::string s(length, static_cast<char>('a' + round));
        s.front() = static_cast<char>(0xA0 + (length % 32));  // a CP866 letter first
        s.back() = '!';
        made.push_back(writer.make(s));
        expected.push_back(std::move(s));
      }
  }
  for (std::size_t i = 0; i < made.size(); ++i) {
    const Text& t = made[i];
    const Text lent = Text::borrowed(t);
    const Text own(expected[i]);
    ASSERT_EQ(t.size(), expected[i].size()) << i;
    ASSERT_EQ(t.view(), expected[i]) << i;
    ASSERT_FALSE(t.empty()) << i;
    ASSERT_EQ(std::string(t.begin(), t.end()), expected[i]) << i;
    ASSERT_EQ(lent.view(), expected[i]) << i;
    ASSERT_EQ(lent.data(), t.data()) << i;
    ASSERT_EQ(lent, t) << i;
    ASSERT_EQ(own, t) << i;
    ASSERT_EQ(Text::borrowed(own).size(), expected[i].size()) << i;
    if (i > 0) {
      ASSERT_NE(t, made[i - 1]) << i;
    }
  }
  // Borrowed texts count in no block: dropping them all, then every counted one, frees each block
  // once (the address sanitizer tells).
  std::vector<Text> lent;
  for (const Text& t : made) lent.push_back(Text::borrowed(t));
  lent.clear();
  made.clear();
  const Text nothing = Text::borrowed(Text());
  EXPECT_TRUE(nothing.empty());
  EXPECT_EQ(nothing, Text(""));
  EXPECT_EQ(Text::borrowed(Text("empty")), "empty");
}

TEST(Text, CopiesMayBeDroppedOnOtherThreads) {
  std::vector<Text> texts;
  {
    TextWriter writer;
    for (int i = 0; i < 5000; ++i) texts.push_back(writer.make(sample(i)));
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&texts, t] {
      for (int round = 0; round < 20; ++round) {
        std::vector<Text> copies(texts.begin(), texts.end());
        if (copies[static_cast<std::size_t>(t)] != sample(t)) std::abort();
      }
    });
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < 5000; i += 101) EXPECT_EQ(texts[static_cast<std::size_t>(i)], sample(i));
}

}  // namespace
}  // namespace vur
