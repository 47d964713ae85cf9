/*
 * These tests feed scripted keys to the certainty entry behind the answer menu and check the
 * answer that comes back, the screen and the recorded evidence. Some call answer_from_choice or
 * ask_answer directly on a prepared consultation window, others run a whole consultation. Keys are
 * queued before the call that reads them, and the index returned when queuing picks the screen
 * frame to compare afterwards. Every test also checks that no key is left over, so a prompt that
 * is missing shows up as a failure.
 */
#include "screen/consult/certainty_entry.h"

#include <gtest/gtest.h>

#include <utility>

#include "screen/consult/consult_rig.h"
#include "screen/consult/consultation.h"

namespace vur {
namespace {

using test::cp;
using test::layout_right_side;
using test::pad;

// A row crossing the certainty window (screen columns 15 to 52) in front of the consultation
// window.
std::string certainty_row(int row, const std::string& text) {
  // The widths must add up to the screen columns: the outer border is column 0, 14 blanks fill 1
  // to 14, the window borders stand at 15 and 52 around 36 columns of text, and the consultation
  // border follows at 55. The row number matters only for the part to the right of it.
  return "║" + pad("", 14) + "│" + pad(text, 36) + "│" + "  ║" + layout_right_side(row);
}

// Does the window setup that run_consultation would otherwise precede, so a test can call the
// answer functions on their own.
struct EntryRig : test::ConsultRig {
  EntryRig() {
    console.select_window(win::consultation);
    console.clear_window();
  }
};

TEST(CertaintyEntry, AcceptedTextsComeBackAsTheirNumbers) {
  // Both ends of the interval are accepted, as are blanks around the number and an exponent.
  const std::pair<const char*, double> cases[] = {{"1", 1.0},     {"-1", -1.0},  {"-1.0", -1.0},
                                                  {" 0.3 ", 0.3}, {"1e-1", 0.1}, {"-0.25", -0.25},
                                                  {"0.5e0", 0.5}};
  for (const auto& [typed, value] : cases) {
    SCOPED_TRACE(typed);
    EntryRig rig;
    rig.line(typed);
    EXPECT_EQ(answer_from_choice(rig.ctx, 4), (NodeAnswer{Answer::certainty, value}));
    EXPECT_EQ(rig.console.current_window(), win::consultation);
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
  }
}

TEST(CertaintyEntry, RefusedTextsSayWhyAndWaitForEnter) {
  const std::vector<std::string> interval = {"Заданный коэффициент не входит",
                                             "в допустимые границы интервала", "  нажмите ENTER"};
  const std::vector<std::string> not_a_number = {"Неверно задан коэффициент", "  нажмите ENTER"};
  struct Case {
    const char* typed;
    const std::vector<std::string>* message;
  };
  // Syntax is judged before range: "5." lies outside the interval too, yet it gets the
  // not-a-number message. A point needs a digit on both sides, and a leading plus is refused
  // although a minus is accepted.
  const Case cases[] = {{"1.0001", &interval},    {"-1.5", &interval},    {"", &not_a_number},
                        {"слово", &not_a_number}, {"0,5", &not_a_number}, {"0.5x", &not_a_number},
                        {"+0.5", &not_a_number},  {".5", &not_a_number},  {"1.", &not_a_number},
                        {"5.", &not_a_number},    {"-.5", &not_a_number}, {"1.e0", &not_a_number}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EntryRig rig;
    rig.line(c.typed);
    // The refusal reads a line of its own; its text is dropped and must not be taken as a second
    // attempt. The frame kept here still shows the message.
    const std::size_t wait = rig.line("ignored");
    // False means no answer at all, which differs from Answer::no and makes ask_answer offer the
    // menu again.
    EXPECT_FALSE(answer_from_choice(rig.ctx, 4));
    EXPECT_EQ(rig.console.current_window(), win::consultation);
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
    EXPECT_EQ(rig.frame_row(wait, 11), certainty_row(11, "Введите коэффициент определенности"));
    EXPECT_EQ(rig.frame_row(wait, 12),
              certainty_row(12, std::string("в интервале [-1.0...1.0] ") + c.typed));
    for (std::size_t i = 0; i < c.message->size(); ++i)
      EXPECT_EQ(rig.frame_row(wait, 13 + static_cast<int>(i)),
                certainty_row(13 + static_cast<int>(i), (*c.message)[i]));
  }
}

TEST(CertaintyEntry, MenuItemsAndOutcomesThatAskAgain) {
  EntryRig rig;
  EXPECT_EQ(answer_from_choice(rig.ctx, 1), NodeAnswer{Answer::yes});
  EXPECT_EQ(answer_from_choice(rig.ctx, 2), NodeAnswer{Answer::no});
  EXPECT_EQ(answer_from_choice(rig.ctx, 3), NodeAnswer{Answer::why});
  EXPECT_FALSE(answer_from_choice(rig.ctx, 0));
  EXPECT_FALSE(answer_from_choice(rig.ctx, 6));
  // ESC, then arrows and ENTER: the menu is offered again until an item gives an answer.
  rig.keys(keys::kEsc + keys::kDown + keys::kDown + keys::kEnter);
  // The reopened menu starts on item 1, so two steps down reach item 3, the same choice that gave
  // why above.
  EXPECT_EQ(ask_answer(rig.ctx), NodeAnswer{Answer::why});
  rig.type("Н");
  EXPECT_EQ(ask_answer(rig.ctx), NodeAnswer{Answer::no});
  // One step up from the last item is item 4, the certainty entry. There "2" is out of range, the
  // empty line ends the refusal, and К opens the entry again from the new menu, all within one
  // ask_answer call.
  rig.keys(keys::kEnd + keys::kUp + keys::kEnter);
  rig.line("2");
  rig.line("");
  rig.type("К");
  rig.line("-0.5");
  EXPECT_EQ(ask_answer(rig.ctx), (NodeAnswer{Answer::certainty, -0.5}));
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
}

// ESC leaves the certainty window, also with a number half typed: the answer menu comes back
// for the same question and nothing is recorded from the abandoned text.
TEST(CertaintyEntry, EscLeavesTheCertaintyWindowForTheAnswerMenu) {
  {
    EntryRig rig;
    rig.keys(cp("0.5") + keys::kEsc);
    EXPECT_FALSE(answer_from_choice(rig.ctx, 4));
    EXPECT_EQ(rig.console.current_window(), win::consultation);
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
  }
  test::ConsultRig rig;
  rig.simple("Гипотеза", "Факт", 0.8);
  rig.terminals({"Факт"});
  rig.hypotheses({"Гипотеза"});
  rig.type("К");
  rig.keys(cp("0.5") + keys::kEsc);
  const std::size_t menu_again = rig.type("Д");
  // This key is used later in the consultation and adds no evidence: only the one entry for the
  // question is expected below.
  rig.type("Д");
  run_consultation(rig.ctx);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  EXPECT_EQ(rig.frame_row(menu_again, 3), test::window_row(3, " Факт"));
  EXPECT_EQ(rig.frame_row(menu_again, 7), test::window_row(7, "           │ДА         │"));
  // The certainty window is behind the consultation window again.
  EXPECT_EQ(rig.frame_row(menu_again, 13), test::window_row(13, ""));
  EXPECT_EQ(rig.evidence(), (std::vector<Evidence>{{cp("Факт"), 1.0}}));
}

// ESC leaves the prompt for the answer menu, and the refusal of what was typed there alike.
TEST(CertaintyEntry, EscEndsARefusalAsItLeavesThePrompt) {
  // One text for each kind of refusal, out of range and not a number.
  for (const char* typed : {"1.5", "слово"}) {
    SCOPED_TRACE(typed);
    test::ConsultRig rig;
    rig.simple("Гипотеза", "Факт", 0.8);
    rig.terminals({"Факт"});
    rig.hypotheses({"Гипотеза"});
    rig.type("К");
    rig.line(typed);
    rig.keys(keys::kEsc);
    // The recorded -1.0 shows that this key reached the menu and was not swallowed by the refusal.
    const std::size_t menu_again = rig.type("Н");
    rig.type("Д");
    run_consultation(rig.ctx);
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
    EXPECT_EQ(rig.frame_row(menu_again, 7), test::window_row(7, "           │ДА         │"));
    EXPECT_EQ(rig.frame_row(menu_again, 13), test::window_row(13, ""));
    EXPECT_EQ(rig.evidence(), (std::vector<Evidence>{{cp("Факт"), -1.0}}));
  }
}

// H <- T with 0.8: the typed certainty reaches the rule value.
TEST(CertaintyEntry, ConsultationWithRefusedAndAcceptedCertainties) {
  test::ConsultRig rig;
  rig.simple("Гипотеза", "Факт", 0.8);
  rig.terminals({"Факт"});
  rig.hypotheses({"Гипотеза"});
  rig.type("К");
  rig.line("1.0001");
  // The empty line ends the first refusal, and its frame is taken while the message is still up.
  const std::size_t interval = rig.line("");
  const std::size_t menu_again = rig.type("К");
  rig.line("слово");
  const std::size_t other = rig.line("");
  rig.type("К");
  rig.line(" -0.25");
  rig.type("Д");
  run_consultation(rig.ctx);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);

  EXPECT_EQ(rig.frame_row(interval, 13), certainty_row(13, "Заданный коэффициент не входит"));
  EXPECT_EQ(rig.frame_row(other, 12), certainty_row(12, "в интервале [-1.0...1.0] слово"));
  EXPECT_EQ(rig.frame_row(other, 13), certainty_row(13, "Неверно задан коэффициент"));
  // The question stays as it was, the menu beside it again.
  EXPECT_EQ(rig.frame_row(menu_again, 3), test::window_row(3, " Факт"));
  EXPECT_EQ(rig.frame_row(menu_again, 7), test::window_row(7, "           │ДА         │"));

  EXPECT_EQ(rig.evidence(), (std::vector<Evidence>{{cp("Факт"), -0.25}}));
  // Stops the test here if the store is empty, since the next line indexes it.
  ASSERT_EQ(rig.store.danswer.size(), 1u);
  // -0.25 * 0.8 = -0.2, compared with a tolerance because the product is rounded.
  EXPECT_DOUBLE_EQ(rig.store.danswer[0].certainty, -0.2);
}

}  // namespace
}  // namespace vur
