/*
 * Checks how the result dialog explains where a value came from, by running how() on a hand-filled
 * fact store and reading the screen back. A derived node is looked up among the inference
 * summaries, an answered one among the terminal nodes and the evidence. Frames recorded at the
 * waits for ENTER show the explanation as it grows, while the live rows show what is left at the
 * end.
 */
#include "screen/consult/how.h"

#include <gtest/gtest.h>

#include "support/screen.h"

namespace vur {
namespace {

using test::cp;
using test::pad;

// The line written first stands for the result already on show, so a test can tell from row 0
// whether how() cleared the window.
struct HowRig : test::Rig {
  HowRig() {
    terminal.record_frames(true);
    console.make_window(WindowSpec{1, 0x07, 0, "", 0, 0, 25, 80});
    console.write("result line");
    console.new_line();
  }
  void summary(const std::string& kind, const std::string& conclusion, const std::string& polarity1,
               const std::string& premise1, const std::string& polarity2,
               const std::string& premise2, double value) {
    // The rule's own 0.9 differs from the values the tests pass, so a printed 0.56 can only be the
    // summary's result.
    store.infer_summary.add_last(InferSummary{
        Rule{kind, "r", cp(conclusion), polarity1, cp(premise1), polarity2, cp(premise2), 0.9},
        value});
  }
  std::string frame_row(std::size_t frame, int r) {
    return test::row_text(terminal.frames().at(frame), r);
  }
};

TEST(How, DerivedNodeBlockByBlockWithAWaitAfterEach) {
  HowRig rig;
  rig.summary("s", "Грипп", "neg", "Насморк", "empty", "empty", 0.56);
  rig.summary("s", "Простуда", "pos", "Насморк", "empty", "empty", 0.3);  // another node
  rig.summary("z", "Грипп", "pos", "Жар", "empty", "empty", 0.1);         // abandoned part-way
  rig.summary("a", "Грипп", "pos", "Жар", "neg", "Сыпь", -0.25);
  // Two ENTERs are enough for three matching records, since the abandoned one does not wait.
  rig.terminal.push("\r\r");
  EXPECT_FALSE(how(rig.ctx, {ResultChoice::how, cp("Грипп")}));
  EXPECT_EQ(rig.terminal.keys_left(), 0u);

  const std::vector<std::string> first = {
      "ПРАВИЛА, ПОДДЕРЖИВАЮЩИЕ ЭТО ЗАКЛЮЧЕНИЕ:",
      "",
      " ВЫВЕДЕНО: Грипп",
      " ИСПОЛЬЗОВАЛАСЬ  простая импликация",
      " ПОСЫЛКОЙ 1 БЫЛО: NOT(Насморк)",
      " ПОСЫЛКОЙ 2 БЫЛО: (empty)",
      "К.О. ПРИ ИСПОЛЬЗОВАНИИ ЭТОГО ПРАВИЛА РАВЕН: 0.56",
      "",
      "",
  };
  for (int r = 0; r < static_cast<int>(first.size()); ++r)
    EXPECT_EQ(rig.frame_row(0, r), pad(first[r])) << r;
  // After ENTER: the abandoned record leaves its first line, and the AND rule follows at once.
  const std::vector<std::string> second = {
      " ВЫВЕДЕНО: Грипп",
      " ВЫВЕДЕНО: Грипп",
      " ИСПОЛЬЗОВАЛАСЬ  импликация типа И",
      " ПОСЫЛКОЙ 1 БЫЛО: (Жар)",
      " ПОСЫЛКОЙ 2 БЫЛО: NOT(Сыпь)",
      "К.О. ПРИ ИСПОЛЬЗОВАНИИ ЭТОГО ПРАВИЛА РАВЕН: -0.25",
      "",
  };
  // The first block filled rows 0 to 8, so the second starts at row 9.
  for (int r = 0; r < static_cast<int>(second.size()); ++r)
    EXPECT_EQ(rig.frame_row(1, 9 + r), pad(second[r])) << r;
  // The heading is still there: a later block is added below without clearing.
  EXPECT_EQ(rig.frame_row(1, 0), pad(first[0]));
}

TEST(How, AnsweredTerminalNodeKeepsTheScreenAndDoesNotWait) {
  HowRig rig;
  rig.store.terminal_node.add_last(TerminalNode{cp("Жар")});
  rig.store.evidence.add_first(Evidence{cp("Жар"), -0.3});
  // Added in front of the wanted record, so taking the first evidence instead of matching the name
  // would show 1.
  rig.store.evidence.add_first(Evidence{cp("Сыпь"), 1.0});
  EXPECT_FALSE(how(rig.ctx, {ResultChoice::how, cp("Жар")}));
  EXPECT_EQ(rig.row(0), pad("result line"));
  EXPECT_EQ(rig.row(1), pad("ВЫ СКАЗАЛИ, ЧТО: "));
  EXPECT_EQ(rig.row(2), pad(" Жар"));
  EXPECT_EQ(rig.row(3), pad("С КОЭФФИЦИЕНТОМ ОПРЕДЕЛЕННОСТИ: -0.3"));
  EXPECT_EQ(rig.row(4), pad(""));
  // A frame is recorded at each wait for a key.
  EXPECT_TRUE(rig.terminal.frames().empty());  // no key was read
}

TEST(How, NothingToShow) {
  HowRig rig;
  rig.store.terminal_node.add_last(TerminalNode{cp("Жар")});  // asked never
  rig.store.evidence.add_first(Evidence{cp("Сыпь"), 1.0});    // answered, but not terminal
  EXPECT_FALSE(how(rig.ctx, {ResultChoice::how, cp("Жар")}));
  EXPECT_FALSE(how(rig.ctx, {ResultChoice::how, cp("Сыпь")}));
  EXPECT_FALSE(how(rig.ctx, {ResultChoice::how, cp("Грипп")}));
  EXPECT_TRUE(how(rig.ctx, {ResultChoice::next, ""}));
  EXPECT_EQ(rig.row(0), pad("result line"));
  EXPECT_EQ(rig.row(1), pad(""));
}

TEST(How, SummariesOfOneNodeInTableOrder) {
  HowRig rig;
  rig.summary("s", "A", "pos", "B", "empty", "empty", 0.1);
  rig.summary("s", "A ", "pos", "B", "empty", "empty", 0.2);  // not the same text
  rig.summary("o", "A", "pos", "C", "pos", "D", 0.3);
  const auto found = rule_summaries_for(rig.store, "A");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].second, 0.1);
  EXPECT_EQ(found[1].first.kind, "o");
  // An unused premise gives a text that is present but empty, while an unknown word gives no
  // value; the match is case-sensitive.
  EXPECT_EQ(how_negation_text("empty"), "");
  EXPECT_FALSE(how_negation_text("NEG"));
  EXPECT_FALSE(how_rule_kind_text("x"));
}

}  // namespace
}  // namespace vur
