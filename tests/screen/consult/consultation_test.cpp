/*
 * Runs consultations from key scripts and checks both what they leave in the store and what the
 * recorded frames showed. A test fills the rule set, queues its keys in the order the prompts will
 * read them, and only then starts the consultation, so a key queued in the wrong place answers a
 * different prompt. The questions for the hypotheses come first; the results follow, with a menu
 * after each. A count of zero keys left shows that no expected prompt was skipped. Frame indexes
 * saved while queueing are looked up after the run.
 */
#include "screen/consult/consultation.h"

#include <gtest/gtest.h>

#include "engine/infer/node_evaluation.h"
#include "screen/consult/consult_rig.h"
#include "screen/consult/screen_io.h"
#include "screen/menu/main_menu.h"

namespace vur {
namespace {

using test::cp;
using test::layout_right_side;
using test::pad;
using test::window_row;

// The answers stay in the store after a run, so they can be compared once the consultation has
// returned; the next run starts by dropping them.
std::vector<Danswer> results(const test::ConsultRig& rig) {
  return rig.store.danswer.snapshot();
}

// The shared node is answered once with Д, which is 1. The first rule gives 1 * 0.5 = 0.5, and the
// negated premise of the second turns 1 into -1, so -1 * 0.6 = -0.6. The second pass expects the
// same single piece of evidence, so answers must not carry over from one run to the next.
TEST(Consultation, HypothesesSharingATerminalNodeAskItOnceAndASecondRunAsksAgain) {
  test::ConsultRig rig;
  rig.simple("Первая", "Общий", 0.5);
  rig.simple("Вторая", "Общий", 0.6, "neg");
  rig.terminals({"Общий"});
  rig.hypotheses({"Первая", "Вторая"});
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    rig.type("Д");   // the one question
    rig.type("ДД");  // ДАЛЬШЕ after each result
    run_consultation(rig.ctx);
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
    EXPECT_EQ(rig.evidence(), (std::vector<Evidence>{{cp("Общий"), 1.0}}));
    EXPECT_EQ(results(rig), (std::vector<Danswer>{{cp("Первая"), 0.5}, {cp("Вторая"), -0.6}}));
  }
}

// Т is answered -0.5 and У 1. Б gets 0 because its rule is non-reversible and the premise speaks
// against it; А negates the remembered -0.5 and gets 0.5 * 1.0; Г gets 1. В has neither a rule for
// its premise nor a question, so it takes no menu key: three hypotheses are reported, not four.
TEST(Consultation, ResultsInTableOrderWithZeroShownAndNoValueLeftOut) {
  test::ConsultRig rig;
  rig.simple("Б", "Т", 0.8, "pos", "n");  // non-reversible, premise against: 0
  rig.simple("А", "Т", 1.0, "neg");
  rig.simple("В", "Неизвестно", 1.0);  // no value: not reported
  rig.simple("Г", "У", 1.0);
  rig.terminals({"Т", "У"});
  rig.hypotheses({"Б", "А", "В", "Г"});
  rig.type("К");
  rig.line("-0.5");
  rig.type("Д");
  // Both questions are answered before any result appears, so this key belongs to the menu under
  // Б. Its frame index is the number of bytes queued before it: 1 for К, 5 for the number with its
  // ENTER, 1 for Д, which makes 7.
  const std::size_t first = rig.type("Д");
  rig.type("Д");
  const std::size_t last = rig.type("Д");
  run_consultation(rig.ctx);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  EXPECT_EQ(results(rig), (std::vector<Danswer>{{cp("Б"), 0.0}, {cp("А"), 0.5}, {cp("Г"), 1.0}}));

  const std::vector<std::string> first_result = {"", "Для этой гипотезы:", " Б",
                                                 "Коэффициент определенности равен: 0", ""};
  for (int i = 0; i < static_cast<int>(first_result.size()); ++i)
    EXPECT_EQ(rig.frame_row(first, 8 + i), window_row(8 + i, first_result[i])) << i;
  // The result menu on the cursor's own line, three columns right.
  EXPECT_EQ(rig.frame_row(first, 13), window_row(13, "   ┌───────┐"));
  EXPECT_EQ(rig.frame_row(first, 14), window_row(14, "   │ДАЛЬШЕ │"));
  EXPECT_EQ(rig.frame_row(first, 15), window_row(15, "   │КАК    │"));
  EXPECT_EQ(rig.frame_row(first, 16), window_row(16, "   │СПРАВКА│"));
  EXPECT_EQ(rig.frame_row(first, 17), window_row(17, "   └───────┘"));

  // Each ДАЛЬШЕ leaves its result on screen; the next follows below (the window scrolls).
  const std::vector<std::string> shown = {"Коэффициент определенности равен: 0",
                                          "",
                                          "",
                                          "Для этой гипотезы:",
                                          " А",
                                          "Коэффициент определенности равен: 0.5",
                                          "",
                                          "",
                                          "Для этой гипотезы:",
                                          " Г",
                                          "Коэффициент определенности равен: 1",
                                          "",
                                          "   ┌───────┐"};
  // Three results of five lines each, starting at row 8, would put the cursor at row 23. The last
  // row inside the frame is 20, so the window has scrolled by three and the first line left is the
  // coefficient of Б. The comparison ends at row 20, on the top edge of the menu.
  for (int i = 0; i < static_cast<int>(shown.size()); ++i)
    EXPECT_EQ(rig.frame_row(last, 8 + i), window_row(8 + i, shown[i])) << i;
}

// Грипп <- NOT Насморк (simple), Грипп <- Жар AND NOT Сыпь; Жар is also concluded by a rule whose
// premise has no value, and answered by the user.
struct HowRules : test::ConsultRig {
  // The constructor queues the three answers, so a test adds just the keys that come after the
  // questions. Simple rules are tried before AND rules, which is why Насморк is asked first.
  HowRules() {
    simple("Грипп", "Насморк", 0.7, "neg");
    rule("a", "r", "Грипп", "pos", "Жар", "neg", "Сыпь", 0.8);
    simple("Жар", "Неизвестно", 0.5);
    terminals({"Насморк", "Жар", "Сыпь"});
    hypotheses({"Грипп"});
    type("Н");  // Насморк
    type("Д");  // Жар
    type("К");  // Сыпь
    line("-0.6");
  }
};

TEST(Consultation, HowForADerivedNodeAndForAnAnsweredTerminalNode) {
  HowRules rig;
  // This key is read by the result menu and opens the picker, so the picker itself is first seen
  // one frame later, at picker + 1.
  const std::size_t picker = rig.type("К");
  rig.keys(keys::kDown + keys::kEnter);  // the list is Жар, Грипп
  // A block of the explanation waits for its own ENTER. Грипп has two rules, hence two of them,
  // and the result menu returns only after the second.
  const std::size_t block1 = rig.keys("\r");
  const std::size_t block2 = rig.keys("\r");
  const std::size_t menu_again = rig.type("К");
  rig.keys(keys::kEnter);  // Жар
  const std::size_t after_answer = rig.type("Д");
  run_consultation(rig.ctx);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  // Two positive values combine as a + b - a * b, here 0.7 + 0.8 - 0.56 = 0.94.
  EXPECT_EQ(results(rig), (std::vector<Danswer>{{cp("Грипп"), 0.7 + 0.8 - 0.7 * 0.8}}));

  // The picker at row 2, column 60 moved left so that it fits; the last question is behind it.
  const std::string left2 =
      "║" + pad("Для этого условия:", 54) + "║" + pad(layout_right_side(2), 3);
  // The picker is 21 columns wide. Starting at column 60 it would need column 80, one past the
  // right edge, so it starts at 59: the 56 columns of the window plus 3 of the layout.
  EXPECT_EQ(rig.frame_row(picker + 1, 2), left2 + "╔══ ВЫБЕРИТЕ УЗЕЛ ══╗");
  EXPECT_EQ(rig.frame_row(picker + 1, 3),
            "║" + pad(" Сыпь", 54) + "║" + pad(layout_right_side(3), 3) + "║Жар                ║");
  EXPECT_EQ(
      rig.frame_row(picker + 1, 4),
      "║" + pad("Введите", 54) + "║" + pad(layout_right_side(4), 3) + "║Грипп              ║");

  const std::vector<std::string> first_block = {
      "ПРАВИЛА, ПОДДЕРЖИВАЮЩИЕ ЭТО ЗАКЛЮЧЕНИЕ:",
      "",
      " ВЫВЕДЕНО: Грипп",
      " ИСПОЛЬЗОВАЛАСЬ  простая импликация",
      " ПОСЫЛКОЙ 1 БЫЛО: NOT(Насморк)",
      " ПОСЫЛКОЙ 2 БЫЛО: (empty)",
      "К.О. ПРИ ИСПОЛЬЗОВАНИИ ЭТОГО ПРАВИЛА РАВЕН: 0.7",
      "",
      "",
  };
  for (int i = 0; i < static_cast<int>(first_block.size()); ++i)
    EXPECT_EQ(rig.frame_row(block1, 8 + i), window_row(8 + i, first_block[i])) << i;
  EXPECT_EQ(rig.frame_row(block1, 24), pad("            нажмите ENTER для продолжения"));
  const std::vector<std::string> second_block = {
      " ВЫВЕДЕНО: Грипп",
      " ИСПОЛЬЗОВАЛАСЬ  импликация типа И",
      " ПОСЫЛКОЙ 1 БЫЛО: (Жар)",
      " ПОСЫЛКОЙ 2 БЫЛО: NOT(Сыпь)",
      "К.О. ПРИ ИСПОЛЬЗОВАНИИ ЭТОГО ПРАВИЛА РАВЕН: 0.8",
      "",
      "",
  };
  // The second block is printed below the first without clearing the window; scrolling brings its
  // first line to row 14.
  for (int i = 0; i < static_cast<int>(second_block.size()); ++i)
    EXPECT_EQ(rig.frame_row(block2, 14 + i), window_row(14 + i, second_block[i])) << i;
  // After the last block the result menu is back, one line further down.
  EXPECT_EQ(rig.frame_row(menu_again, 20), window_row(20, "   ┌───────┐"));

  // The answer is added below what is on screen, and the menu follows without a wait.
  const std::vector<std::string> answered = {"К.О. ПРИ ИСПОЛЬЗОВАНИИ ЭТОГО ПРАВИЛА РАВЕН: 0.8",
                                             "",
                                             "",
                                             "",
                                             "ВЫ СКАЗАЛИ, ЧТО: ",
                                             " Жар",
                                             "С КОЭФФИЦИЕНТОМ ОПРЕДЕЛЕННОСТИ: 1",
                                             "",
                                             "   ┌───────┐"};
  for (int i = 0; i < static_cast<int>(answered.size()); ++i)
    EXPECT_EQ(rig.frame_row(after_answer, 12 + i), window_row(12 + i, answered[i])) << i;
}

// Факт is both hypothesis and terminal node, so its value is simply the answer. The list for КАК
// is built from rule conclusions and is empty here, so the key after К must already be meant for
// the menu.
TEST(Consultation, NoRulesMeansNoNodesForHow) {
  test::ConsultRig rig;
  rig.terminals({"Факт"});
  rig.hypotheses({"Факт"});
  rig.type("Д");
  const std::size_t first_menu = rig.type("К");
  const std::size_t second_menu = rig.type("Д");  // no picker: straight back to the menu
  run_consultation(rig.ctx);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  EXPECT_EQ(results(rig), (std::vector<Danswer>{{cp("Факт"), 1.0}}));
  EXPECT_EQ(rig.frame_row(first_menu, 14), window_row(14, "   │ДАЛЬШЕ │"));
  // The menu returns one line lower, with its top edge on the row where ДАЛЬШЕ stood before.
  EXPECT_EQ(rig.frame_row(second_menu, 14), window_row(14, "   ┌───────┐"));
  EXPECT_EQ(rig.frame_row(second_menu, 15), window_row(15, "   │ДАЛЬШЕ │"));
  // Row 2 is where the picker would open; the question and the layout there are undisturbed.
  EXPECT_EQ(rig.frame_row(second_menu, 2),
            "║" + pad("Для этого условия:", 54) + "║" + layout_right_side(2));
}

TEST(Consultation, FromTheMainMenuAndBackToIt) {
  test::ConsultRig rig(true, false);
  rig.terminals({"Факт"});
  rig.hypotheses({"Факт"});
  std::string down_to_item_9;
  // Eight steps down from the first item reach the ninth.
  for (int i = 0; i < 8; ++i) down_to_item_9 += keys::kDown;
  const std::size_t menu = rig.keys(down_to_item_9 + keys::kEnter);
  rig.type("Д");  // the question
  rig.type("Д");  // ДАЛЬШЕ after the only result
  const std::size_t menu_again = rig.keys(keys::kEsc);
  // The mark has to be taken after the rule set is filled, or it would not match the store when
  // ESC leaves the menu.
  rig.ctx.kept_rules = mark_of(rig.store);  // the rules as loaded from a file: nothing unsaved
  run_main_menu(rig.ctx);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  EXPECT_EQ(results(rig), (std::vector<Danswer>{{cp("Факт"), 1.0}}));
  EXPECT_EQ(rig.frame_row(menu_again, 4), rig.frame_row(menu, 4));
  EXPECT_EQ(rig.frame_row(menu_again, 12), rig.frame_row(menu, 12));
  EXPECT_EQ(rig.frame_row(menu, 12), pad("     │Работа с загруженной экспертной системы │"));
}

// No keys are queued, so the run must end without asking or waiting. The old answer is planted to
// show that the table is cleared even when there is nothing to evaluate.
TEST(Consultation, EmptyRuleSetShowsNothing) {
  test::ConsultRig rig;
  rig.store.danswer.add_last(Danswer{"old", 1.0});
  run_consultation(rig.ctx);
  EXPECT_TRUE(rig.store.danswer.empty());
  EXPECT_EQ(rig.console.current_window(), win::results);
  EXPECT_EQ(rig.row(9), window_row(9, ""));
}

// Questions were asked but no hypothesis got a value: one notice says so before the menu.
TEST(Consultation, NoHypothesisWithAValueIsSaidInANotice) {
  // In the first run 0 * 0.8 gives Гипотеза the value 0, which is reported, while Вторая gets none
  // because its first premise has no value.
  test::ConsultRig rig;
  rig.simple("Гипотеза", "Факт", 0.8);
  rig.rule("a", "r", "Вторая", "pos", "Неизвестно", "pos", "Факт", 1.0);
  rig.terminals({"Факт"});
  rig.hypotheses({"Гипотеза", "Вторая"});
  rig.keys(keys::kDown + keys::kDown + keys::kDown + keys::kEnter);  // КОЭФФИЦИЕНТ
  rig.line("0");
  rig.type("Д");  // ДАЛЬШЕ: a value of zero is a value, so no notice follows
  run_consultation(rig.ctx);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  ASSERT_EQ(results(rig).size(), 1u);

  // The question is asked, but a polarity that is none gives the rule no value.
  rig.store.vur.remove_all();
  // Only the rules are replaced; the terminal node and both hypotheses stay. Вторая is left
  // without a rule, and Факт is asked again because the new run has dropped the old answer.
  rig.rule("s", "r", "Гипотеза", "плюс", "Факт", "empty", "empty", 1.0);
  rig.type("Д");
  // With no result there is no menu, so the key after the answer closes the notice. Frame indexes
  // keep counting across both runs.
  const std::size_t notice = rig.keys(keys::kEnter);
  run_consultation(rig.ctx);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  EXPECT_TRUE(results(rig).empty());
  // In the middle of the results window (rows 7 to 21, columns 0 to 55), inside its frame.
  const std::string left = "║" + pad("", 6);
  // The notice is 41 columns wide inside 54, leaving 6 on the left and 7 on the right.
  const auto right = [](int row) { return pad("", 7) + "║" + test::layout_right_side(row); };
  EXPECT_EQ(rig.frame_row(notice, 12),
            left + "╔═══════════════════════════════════════╗" + right(12));
  EXPECT_EQ(rig.frame_row(notice, 13),
            left + "║" + pad(" Ни одна гипотеза не получила значения", 39) + "║" + right(13));
  EXPECT_EQ(rig.frame_row(notice, 14), left + "║" + pad("", 39) + "║" + right(14));
  EXPECT_EQ(rig.frame_row(notice, 15), left + "║" + pad("   нажмите ENTER", 39) + "║" + right(15));
  EXPECT_EQ(rig.frame_row(notice, 16),
            left + "╚═══════════════════════════════════════╝" + right(16));
  // Column 9 holds the first letter of the text, after the notice's frame at 7 and a space at 8.
  EXPECT_EQ(test::attr_at(rig.terminal.frames().at(notice), 13, 9), 0x1E);
  // Gone afterwards: the empty results window is all that shows there.
  EXPECT_EQ(rig.row(11), window_row(11, ""));
}

// A repeated conclusion keeps the place of its first occurrence: A, B, A, C becomes A, B, C and is
// then reversed.
TEST(Consultation, HowNodeListIsUniqueAndReversed) {
  test::ConsultRig rig;
  for (const char* c : {"A", "B", "A", "C"}) rig.simple(c, "x", 1.0);
  EXPECT_EQ(how_node_list(rig.store), (std::vector<std::string>{"C", "B", "A"}));
}

// B is needed for A, and its first rule needs A again, which is still being evaluated and so gives
// nothing. The rule from T gives 0.8, and A becomes 0.8 * 0.5 = 0.4. C and D need only each other,
// so C is neither asked nor reported.
TEST(Consultation, ANodeThatNeedsItselfGetsNoValueAtTheInnerOccurrence) {
  test::ConsultRig rig;
  rig.simple("A", "B", 0.5);
  rig.simple("B", "A", 0.5);
  rig.simple("B", "T", 0.8);
  rig.simple("C", "D", 1.0);
  rig.simple("D", "C", 1.0);
  rig.terminals({"T"});
  rig.hypotheses({"A", "C"});
  rig.type("Д");
  rig.type("Д");
  run_consultation(rig.ctx);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  EXPECT_EQ(results(rig), (std::vector<Danswer>{{"A", 0.4}}));
  ASSERT_EQ(rig.store.infer_summary.size(), 2u);
  // An inner rule finishes before the one that needs it, so the rule B from T is recorded ahead of
  // A from B.
  EXPECT_EQ(rig.store.infer_summary[0].rule.premise1, "T");
  EXPECT_TRUE(rig.store.dbvur.empty());
  EXPECT_TRUE(rig.store.tdbvur.empty());
}

// Evaluation that recursed once per rule could exhaust the call stack at this depth. With
// certainty 1.0 throughout, the answer for the last node reaches N0 unchanged, and one record per
// rule is expected.
TEST(Consultation, AChainOfAHundredThousandRules) {
  test::ConsultRig rig(false);
  constexpr int kRules = 100000;
  for (int i = 0; i < kRules; ++i)
    rig.store.vur.add_last(Rule{"s", "r", "N" + std::to_string(i), "pos",
                                "N" + std::to_string(i + 1), "empty", "empty", 1.0});
  rig.store.terminal_node.add_last(TerminalNode{"N" + std::to_string(kRules)});
  rig.store.hypotesis_node.add_last(HypotesisNode{"N0"});
  rig.type("Д");
  rig.type("Д");
  run_consultation(rig.ctx);
  EXPECT_EQ(results(rig), (std::vector<Danswer>{{"N0", 1.0}}));
  EXPECT_EQ(rig.store.infer_summary.size(), static_cast<std::size_t>(kRules));
  EXPECT_TRUE(rig.store.dbvur.empty());
  EXPECT_TRUE(rig.store.tdbvur.empty());
}

// The rules are added out of order on purpose: simple rules count first, then AND, then OR, and
// the node's own answer last. The folding works out as 0.9 and 0.8 to 0.98, with -0.5 to (0.98 -
// 0.5) / (1 - 0.5) = 0.96, and with 0.5 to 0.96 + 0.5 - 0.48 = 0.98.
TEST(NodeEvaluation, ValuesInKindOrderThenTheNodesOwnAnswer) {
  test::ConsultRig rig;
  rig.rule("o", "r", "H", "pos", "P1", "pos", "P2", 0.5);
  rig.simple("H", "S", 0.9);
  rig.rule("a", "r", "H", "pos", "Нет", "pos", "Q", 1.0);  // no first premise: Q is not asked
  rig.rule("a", "r", "H", "pos", "A1", "neg", "A2", 0.8);
  rig.rule("f", "r", "H", "pos", "x > 1", "pos", "y", 1.0);  // not a relational rule
  rig.terminals({"H", "S", "A1", "A2", "P1", "P2", "Q"});
  // The evaluation is called directly here, so the test selects the window for the questions
  // itself.
  rig.console.select_window(win::consultation);
  rig.type("Д");  // S
  rig.type("Д");  // A1
  rig.type("Н");  // A2
  rig.type("Д");  // P1
  rig.type("Н");  // P2
  rig.type("К");  // H itself, last
  rig.line("0.5");
  ScreenConsultationIo io(rig.ctx);
  const auto values = node_values(rig.store, io, "H");
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  EXPECT_EQ(values, (std::vector<double>{0.9, 0.8, -0.5, 0.5}));
  std::vector<std::string> asked;
  // The table holds the newest answer first; inserting at the front restores the order of asking.
  for (const Evidence& e : rig.store.evidence) asked.insert(asked.begin(), e.node);
  EXPECT_EQ(asked, (std::vector<std::string>{"S", "A1", "A2", "P1", "P2", "H"}));
  // A remembered answer is not asked again, and the values fold left to right.
  EXPECT_NEAR(*evaluate_node(rig.store, io, "H"), 0.98, 1e-12);
  // S has no rule, so its value is the remembered answer alone, given without another key.
  EXPECT_EQ(*evaluate_node(rig.store, io, "S"), 1.0);
  // A node with no rule that is not a terminal node has no value, which differs from a value of 0.
  EXPECT_FALSE(evaluate_node(rig.store, io, "Нет"));
  EXPECT_TRUE(rig.store.varvalue.empty());
}

}  // namespace
}  // namespace vur
