/*
 * Runs a whole consultation on three chained rules and asks ПОЧЕМУ repeatedly at its questions.
 * The script is typed in full before run_consultation starts, and the frame numbers kept while
 * typing later pick out the screens to check. These show the walk outwards and its restart at the
 * next question; the store shows the certainties carried up the chain.
 */
#include <gtest/gtest.h>

#include "screen/consult/consult_rig.h"
#include "screen/consult/consultation.h"
#include "screen/widgets.h"

namespace vur {
namespace {

using test::cp;
using test::pad;
using test::window_row;

// The prompt is a plain full-width screen row, so it is built with pad and not with window_row.
const std::string kEnterPrompt = pad("                         Для продолжения нажмите ENTER");

// Болезнь <- Инфекция <- Воспаление <- (Температура AND Кашель): the first question is asked three
// rules deep.
struct NestedRules : test::ConsultRig {
  // Only the premises of the innermost rule are terminal, so only they are asked; the other
  // premises are conclusions of further rules and have to be derived.
  NestedRules() {
    simple("Болезнь", "Инфекция", 0.9);
    simple("Инфекция", "Воспаление", 0.8);
    rule("a", "r", "Воспаление", "pos", "Температура", "pos", "Кашель", 0.7);
    terminals({"Температура", "Кашель"});
    hypotheses({"Болезнь"});
  }
};

TEST(WhyDuringQuestions, WalksOutwardsRuleByRuleAndStartsAgainAtTheNextQuestion) {
  NestedRules rig;
  // rig.type gives the frame in which the letter is awaited, and one more is the frame drawn after
  // it. A ПОЧЕМУ and its ENTER use two frames, so why2 is why1 + 2.
  const std::size_t why1 = rig.type("П") + 1;  // the ENTER prompt's key
  rig.keys("\r");
  const std::size_t why2 = rig.type("П") + 1;
  rig.keys("\r");
  const std::size_t why3 = rig.type("П") + 1;
  rig.keys("\r");
  const std::size_t fourth = rig.type("П") + 1;  // no prompt: the menu is shown at once
  rig.type("Д");
  // Д has answered the first question, so this ПОЧЕМУ belongs to Кашель and has to begin with the
  // innermost rule again.
  const std::size_t next_why = rig.type("П") + 1;
  rig.keys("\r");
  rig.type("Н");
  rig.type("Д");  // ДАЛЬШЕ after the result
  run_consultation(rig.ctx);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);

  const std::vector<std::string> and_rule = {
      "",
      "ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА:",
      "AND ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:",
      " Воспаление",
      "ПОСЫЛКА 1: Температура",
      "ЭТА ПОСЫЛКА ИСПОЛЬЗУЕТСЯ  как Вы еe видите.",
      "ПОСЫЛКА 2: Кашель",
      "ЭТА ПОСЫЛКА ИСПОЛЬЗУЕТСЯ  как Вы еe видите.",
      "КОЭФФИЦИЕНТ ОПРЕДЕЛЕННОСТИ ИМПЛИКАЦИИ РАВЕН 0.7",
      "",
  };
  for (int i = 0; i < static_cast<int>(and_rule.size()); ++i) {
    EXPECT_EQ(rig.frame_row(why1, 2 + i), window_row(2 + i, and_rule[i])) << i;
    EXPECT_EQ(rig.frame_row(next_why, 2 + i), window_row(2 + i, and_rule[i])) << i;
  }
  EXPECT_EQ(rig.frame_row(why1, 24), kEnterPrompt);

  // outer and premise run in parallel: why2 shows Инфекция drawn from Воспаление, why3 shows
  // Болезнь drawn from Инфекция.
  const std::pair<std::size_t, const char*> outer[] = {{why2, "Инфекция"}, {why3, "Болезнь"}};
  const char* premise[] = {"Воспаление", "Инфекция"};
  for (int i = 0; i < 2; ++i) {
    const std::size_t f = outer[i].first;
    EXPECT_EQ(rig.frame_row(f, 3), window_row(3, "ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА"));
    EXPECT_EQ(rig.frame_row(f, 4), window_row(4, "ПРОСТОГО ТИПА, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:"));
    EXPECT_EQ(rig.frame_row(f, 5), window_row(5, std::string(" ") + outer[i].second));
    EXPECT_EQ(rig.frame_row(f, 6), window_row(6, std::string("ПОСЫЛКА 1: ") + premise[i]));
    EXPECT_EQ(rig.frame_row(f, 24), kEnterPrompt);
  }

  // The fourth ПОЧЕМУ only puts the question again, with the answer menu beside it.
  const std::vector<std::string> question = {"Для этого условия:",
                                             " Температура",
                                             "Введите",
                                             "",
                                             "           ┌───────────┐",
                                             "           │ДА         │",
                                             "           │НЕТ        │",
                                             "           │ПОЧЕМУ     │",
                                             "           │КОЭФФИЦИЕНТ│",
                                             "           │СПРАВКА    │",
                                             "           └───────────┘",
                                             ""};
  for (int i = 0; i < static_cast<int>(question.size()); ++i)
    EXPECT_EQ(rig.frame_row(fourth, 2 + i), window_row(2 + i, question[i])) << i;
  // Row 7 is 2 + 5, the ДА line: the menu comes back with its first item highlighted.
  EXPECT_EQ(test::attr_at(rig.terminal.frames().at(fourth), 7, 13), reverse_attribute(0x3E));
  EXPECT_EQ(rig.frame_row(fourth, 24), pad(""));

  // The later answer stands first in the table; НЕТ is stored as -1 and ДА as 1.
  EXPECT_EQ(rig.evidence(),
            (std::vector<Evidence>{{cp("Кашель"), -1.0}, {cp("Температура"), 1.0}}));
  ASSERT_EQ(rig.store.infer_summary.size(), 3u);
  EXPECT_DOUBLE_EQ(rig.store.infer_summary[0].certainty, -0.7);  // min(1, -1) x 0.7
  // A simple rule multiplies its premise's value by its own certainty: -0.7 x 0.8 = -0.56, then
  // -0.56 x 0.9 = -0.504 for the hypothesis.
  EXPECT_DOUBLE_EQ(rig.store.infer_summary[1].certainty, -0.56);
  ASSERT_EQ(rig.store.danswer.size(), 1u);
  EXPECT_DOUBLE_EQ(rig.store.danswer[0].certainty, -0.504);
  EXPECT_TRUE(rig.store.dbvur.empty());
  EXPECT_TRUE(rig.store.tdbvur.empty());
  EXPECT_TRUE(rig.store.adjustflag.empty());
}

}  // namespace
}  // namespace vur
