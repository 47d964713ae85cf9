// The flag fields of a rule: the known texts are shared, any other text is kept as it was
// written, and copies, moves, assignments and comparisons behave as with a plain string.
#include "engine/kb/flag_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/kb/records.h"
#include "platform/cp866.h"

namespace vur {
namespace {

// known is what FlagText::known() has to answer for the text.
struct FlagCase {
  std::string text;
  bool known;
};

// The refused texts are near misses of the twelve known ones: "po" is a shortened "pos", "emptx"
// has the length of "empty" and differs in its last letter, and "empty " only adds a blank.
std::vector<FlagCase> flag_cases() {
  return {
      {"", true},
      {"s", true},
      {"a", true},
      {"o", true},
      {"f", true},
      {"д"_cp, true},
      {"н"_cp, true},
      {"r", true},
      {"n", true},
      {"pos", true},
      {"neg", true},
      {"empty", true},
      {"S", false},
      {"x", false},
      {"д", false},  // the UTF-8 bytes of the letter, not the CP866 one
      {std::string(1, '\0'), false},
      {"po", false},
      {"Pos", false},
      {"nog", false},
      {"emptx", false},
      {"empty ", false},
      {"a longer text than any short string holds in place", false},
  };
}

TEST(FlagText, EveryWayOfMakingOneKeepsTheTextAndSharesOnlyTheKnownOnes) {
  for (const FlagCase& c : flag_cases()) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    // The move below may empty its source, so it gets a copy and c.text stays whole for the
    // comparisons.
    std::string moved = c.text;
    FlagText assigned;
    assigned = c.text;
    const FlagText made[] = {FlagText(c.text), FlagText(std::string_view(c.text)),
                             FlagText(std::move(moved)), assigned};
    for (const FlagText& flag : made) {
      EXPECT_EQ(flag.str(), c.text);
      EXPECT_EQ(flag.size(), c.text.size());
      EXPECT_EQ(flag.known(), c.known);
      EXPECT_TRUE(flag == c.text);
      EXPECT_TRUE(flag == FlagText(c.text));
    }
  }
  EXPECT_EQ(FlagText().str(), "");
  EXPECT_TRUE(FlagText("pos") == "pos");
  EXPECT_TRUE("neg" == FlagText("neg"));
}

TEST(FlagText, TextsCompareEqualOnlyToTheSameText) {
  const auto cases = flag_cases();
  for (const FlagCase& a : cases)
    for (const FlagCase& b : cases) {
      SCOPED_TRACE(testing::PrintToString(a.text) + " " + testing::PrintToString(b.text));
      EXPECT_EQ(FlagText(a.text) == FlagText(b.text), a.text == b.text);
      EXPECT_EQ(FlagText(a.text) != b.text, a.text != b.text);
      // c_str() ends at the first zero byte, so the expected side is cut the same way. For b.text
      // of one zero byte the pointer reads as "", which equals the empty flag though the two
      // strings differ.
      EXPECT_EQ(FlagText(a.text) == b.text.c_str(), a.text == std::string_view(b.text.c_str()));
    }
}

TEST(FlagText, CopiesAndMovesOwnTheirTextApart) {
  // "xyz" is not a known text, so the copies cannot lean on a shared one and must survive the
  // change of the original.
  FlagText original("xyz");
  FlagText copy = original;
  FlagText assigned("s");
  assigned = original;
  original = "pos";
  EXPECT_EQ(copy.str(), "xyz");
  EXPECT_EQ(assigned.str(), "xyz");
  EXPECT_EQ(original.str(), "pos");

  FlagText moved = std::move(copy);
  EXPECT_EQ(moved.str(), "xyz");
  FlagText target("other text");
  target = std::move(moved);
  EXPECT_EQ(target.str(), "xyz");

  // Assigning through the reference is a self-assignment, which must not lose the text while
  // replacing it.
  const FlagText& same = target;
  target = same;
  EXPECT_EQ(target.str(), "xyz");
  // One unknown text replaces another here, and the next assignment goes from an unknown text to a
  // known one.
  target = std::string("уже другой"_cp);
  EXPECT_EQ(target.str(), "уже другой"_cp);
  target = "n";
  EXPECT_TRUE(target.known());
}

TEST(FlagText, RulesWithAnUnknownFlagAreEqualOnlyWithTheSameText) {
  const Rule rule{"s", "д"_cp, "A", "pos", "B", "neg", "C", 0.5};
  Rule odd = rule;
  EXPECT_EQ(odd, rule);
  // The trailing blank alone makes this another text, so the rules must differ.
  odd.polarity2 = "neg ";
  EXPECT_NE(odd, rule);
  Rule copy = odd;
  EXPECT_EQ(copy, odd);
  copy.polarity2 = std::string("neg");
  EXPECT_EQ(copy, rule);
  // With polarity2 put back, kind is the only field left to tell the rules apart.
  odd.kind = "q";
  odd.polarity2 = "neg";
  EXPECT_NE(odd, rule);
  InferSummary summary{odd, 0.25};
  InferSummary summary_copy = summary;
  EXPECT_EQ(summary_copy, summary);
  EXPECT_EQ(summary_copy.rule.kind.str(), "q");
}

}  // namespace
}  // namespace vur
