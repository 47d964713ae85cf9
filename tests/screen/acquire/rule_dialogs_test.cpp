#include "screen/acquire/rule_dialogs.h"

#include <gtest/gtest.h>

#include <functional>

#include "screen/acquire/dialog_script.h"
#include "screen/acquire/rule_entry.h"
#include "screen/layout.h"

namespace vur {
namespace {

using test::cp;
using test::DialogScript;
using test::expect_rows;
using test::kRuleArea;
using test::Rig;

using Answers = std::function<void(DialogScript&)>;

Rule rule(const std::string& kind, const std::string& reversibility, const std::string& conclusion,
          const std::string& polarity1, const std::string& premise1, const std::string& polarity2,
          const std::string& premise2, double certainty) {
  return Rule{kind,         cp(reversibility), cp(conclusion), polarity1,
              cp(premise1), polarity2,         cp(premise2),   certainty};
}

// Runs the whole command with Да for one rule section only; `dialogs` answers everything from
// the first rule dialog to the last "more elements" question of that section. The rest is the
// shortest way to the end: no definitions, one terminal node, one hypothesis. Returns the
// frame shown when the first key of the terminal node was read: the rule window is complete
// and nothing covers it.
ScreenGrid run_with_one_section(Rig& rig, int section, const Answers& dialogs) {
  create_layout(rig.console);
  rig.terminal.record_frames(true);
  DialogScript script(rig.terminal);
  for (int s = 0; s < 4; ++s) {
    if (s != section) {
      script.no();
      continue;
    }
    script.yes();
    dialogs(script);
  }
  script.no();  // definitions
  const std::size_t nodes = script.mark();
  script.line("т").no().line("г").no().keys(keys::kEnter);
  enter_rules(rig.ctx);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  return rig.terminal.frames().at(nodes);
}

void simple_rule_answers(DialogScript& s, const std::string& certainty) {
  s.line("болезнь").line("жар").yes().no().line(certainty);
}

struct KindCase {
  std::string name;
  int section;
  Answers answers;
  std::vector<std::string> window;
  Rule stored;
};

TEST(RuleDialogs, EachKindShowsItsQuestionsAndAppendsItsRecord) {
  const KindCase cases[] = {
      {"simple",
       0,
       [](DialogScript& s) { s.line("болезнь").line("жар").yes().no().line("0.8").no(); },
       {"", "    ЗАДАНИЕ ПРОСТОГО ПРАВИЛА-ИМПЛИКАЦИИ",
        // The conclusion question fills the row, and the blank after it lies past the edge: the
        // typed conclusion shows from the start of the next row.
        "Что может быть выведено из этой импликации?", "болезнь", " Что утверждается в посылке",
        "(положительная форма)?  жар", "Должно ли условие отрицаться NOT ? Да ",
        "Правило обратимо или нет ? Нет ", "Каков коэффициент определенности ",
        "диапазон [0-1]? 0.8", "   Еще элементы этого типа? Нет "},
       rule("s", "н", "болезнь", "neg", "жар", "empty", "empty", 0.8)},
      {"and",
       1,
       [](DialogScript& s) {
         s.line("грипп").line("жар").no().line("кашель").yes().yes().line("0.7").no();
       },
       // Three typed lines wrap to rows of their own, so the dialog scrolls the window by one.
       // The two blanks after a question are past the edge (the first premise's question has
       // room for one); the typed text again starts each next row.
       {"   ЗАДАНИЕ ПРАВИЛА-ИМПЛИКАЦИИ С AND ", "Что может быть выведено из этой импликации?",
        "грипп", "Что утверждается в первом условии посылки? ", "жар",
        "Должно ли условие отрицаться NOT ? Нет ", "Что утверждается во втором условии посылки?",
        "кашель", "Должно ли условие отрицаться NOT ? Да ", "Правило обратимо или нет? Да ",
        "Каков коэффициент определенности", "диапазон [0-1]? 0.7",
        "   Еще элементы этого типа? Нет "},
       rule("a", "д", "грипп", "pos", "жар", "neg", "кашель", 0.7)},
      {"or",
       2,
       [](DialogScript& s) {
         s.line("простуда").line("насморк").yes().line("чихание").no().no().line("1").no();
       },
       {"      ЗАДАНИЕ ПРАВИЛА-ИМПЛИКАЦИИ С OR ", "Что может быть выведено из этой импликации?",
        "простуда", "Что утверждается в первом условии посылки? ", "насморк",
        "Должно ли условие отрицаться NOT ? Да ", "Что утверждается во втором условии посылки?",
        "чихание", "Должно ли условие отрицаться NOT ? Нет ", "Правило обратимо или нет? Нет ",
        "Каков коэффициент определенности", "диапазон [0-1]? 1",
        "   Еще элементы этого типа? Нет "},
       rule("o", "н", "простуда", "neg", "насморк", "pos", "чихание", 1.0)},
      {"relational",
       3,
       [](DialogScript& s) { s.line("перегрев").line("t > 38").no().yes().line("0.9").no(); },
       {"", " ЗАДАНИЕ ПРАВИЛА В ВИДЕ РЕЛЯЦИОННОГО ВЫРАЖЕНИЯ",
        "Что может быть выведено из этой импликации?", "перегрев",
        "Формулировать реляционное выражение,", "  используемое в посылке?  t > 38",
        "Должно ли выражение отрицаться NOT ? Нет ", "Правило обратимо или нет ? Да ",
        "Каков коэффициент определенности", "диапазон [0-1]? 0.9",
        "   Еще элементы этого типа? Нет "},
       rule("f", "д", "перегрев", "pos", "t > 38", "empty", "empty", 0.9)},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    const ScreenGrid shown = run_with_one_section(rig, c.section, c.answers);
    EXPECT_EQ(test::area_rows(shown, kRuleArea), expect_rows(kRuleArea, c.window))
        << test::screen_dump(shown);
    ASSERT_EQ(rig.store.vur.size(), 1u);
    const Rule& got = rig.store.vur[0];
    EXPECT_EQ(got.kind, c.stored.kind);
    EXPECT_EQ(got.reversibility, c.stored.reversibility);
    EXPECT_EQ(got.conclusion, c.stored.conclusion);
    EXPECT_EQ(got.polarity1, c.stored.polarity1);
    EXPECT_EQ(got.premise1, c.stored.premise1);
    EXPECT_EQ(got.polarity2, c.stored.polarity2);
    EXPECT_EQ(got.premise2, c.stored.premise2);
    EXPECT_EQ(got.certainty, c.stored.certainty);
  }
}

TEST(RuleDialogs, SecondRuleOfAKindFollowsTheEchoedDaAndBothAreStoredAsTyped) {
  Rig rig;
  const ScreenGrid shown = run_with_one_section(rig, 0, [](DialogScript& s) {
    s.line("болезнь").line("  жар  ").no().no().line("0.5").yes();
    s.line("болезнь").line("").yes().yes().line("0.25").no();
  });
  // The next title follows the echoed Да directly; the first dialog has scrolled up by eight.
  EXPECT_EQ(
      test::area_rows(shown, kRuleArea),
      expect_rows(
          kRuleArea,
          {"Каков коэффициент определенности ", "диапазон [0-1]? 0.5",
           "   Еще элементы этого типа? Да ", "    ЗАДАНИЕ ПРОСТОГО ПРАВИЛА-ИМПЛИКАЦИИ",
           "Что может быть выведено из этой импликации?", "болезнь", " Что утверждается в посылке",
           "(положительная форма)?  ", "Должно ли условие отрицаться NOT ? Да ",
           "Правило обратимо или нет ? Да ", "Каков коэффициент определенности ",
           "диапазон [0-1]? 0.25", "   Еще элементы этого типа? Нет "}))
      << test::screen_dump(shown);
  ASSERT_EQ(rig.store.vur.size(), 2u);
  EXPECT_EQ(rig.store.vur[0], rule("s", "н", "болезнь", "pos", "  жар  ", "empty", "empty", 0.5));
  EXPECT_EQ(rig.store.vur[1], rule("s", "д", "болезнь", "neg", "", "empty", "empty", 0.25));
}

TEST(RuleDialogs, EscOnThePopUpsCountsAsNo) {
  Rig rig;
  const ScreenGrid shown = run_with_one_section(rig, 1, [](DialogScript& s) {
    s.line("грипп").line("жар").esc().line("кашель").esc().esc().line("0.6").esc();
  });
  // The window has scrolled by one (see the AND case above); each question's row shows Нет.
  const auto rows = test::area_rows(shown, kRuleArea);
  EXPECT_EQ(rows[5], test::pad("Должно ли условие отрицаться NOT ? Нет ", 43));
  EXPECT_EQ(rows[8], test::pad("Должно ли условие отрицаться NOT ? Нет ", 43));
  EXPECT_EQ(rows[9], test::pad("Правило обратимо или нет? Нет ", 43));
  EXPECT_EQ(rows[12], test::pad("   Еще элементы этого типа? Нет ", 43));
  ASSERT_EQ(rig.store.vur.size(), 1u);
  EXPECT_EQ(rig.store.vur[0], rule("a", "н", "грипп", "pos", "жар", "pos", "кашель", 0.6));
}

TEST(RuleDialogs, AWordAsCertaintyAsksTheCertaintyAgainAndKeepsTheOtherAnswers) {
  Rig rig;
  std::size_t asked_again = 0;
  run_with_one_section(rig, 0, [&](DialogScript& s) {
    s.line("болезнь").line("жар").yes().yes().line("много");
    asked_again = s.mark();
    s.line("0.3").no();
  });
  EXPECT_EQ(test::area_rows(rig.terminal.frames().at(asked_again), kRuleArea),
            expect_rows(kRuleArea,
                        {"", "    ЗАДАНИЕ ПРОСТОГО ПРАВИЛА-ИМПЛИКАЦИИ",
                         "Что может быть выведено из этой импликации?", "болезнь",
                         " Что утверждается в посылке", "(положительная форма)?  жар",
                         "Должно ли условие отрицаться NOT ? Да ", "Правило обратимо или нет ? Да ",
                         "Каков коэффициент определенности ", "диапазон [0-1]? много",
                         "Каков коэффициент определенности ", "диапазон [0-1]? "}));
  ASSERT_EQ(rig.store.vur.size(), 1u);
  EXPECT_EQ(rig.store.vur[0], rule("s", "д", "болезнь", "neg", "жар", "empty", "empty", 0.3));
}

TEST(RuleDialogs, ACertaintyOutsideTheIntervalIsRefusedWithAMessageAndAskedAgain) {
  Rig rig;
  std::size_t message = 0;
  std::size_t asked_again = 0;
  run_with_one_section(rig, 3, [&](DialogScript& s) {
    s.line("перегрев").line("t > 38").no().yes().line("1.5");
    message = s.mark();
    s.line("");
    asked_again = s.mark();
    s.line("-0.2").line("").line("0.9").no();
  });
  const std::vector<std::string> first_pass = {"",
                                               " ЗАДАНИЕ ПРАВИЛА В ВИДЕ РЕЛЯЦИОННОГО ВЫРАЖЕНИЯ",
                                               "Что может быть выведено из этой импликации?",
                                               "перегрев",
                                               "Формулировать реляционное выражение,",
                                               "  используемое в посылке?  t > 38",
                                               "Должно ли выражение отрицаться NOT ? Нет ",
                                               "Правило обратимо или нет ? Да ",
                                               "Каков коэффициент определенности",
                                               "диапазон [0-1]? 1.5"};
  std::vector<std::string> with_message = first_pass;
  with_message.insert(with_message.end(), {"Заданный коэффициент не входит",
                                           "в допустимые границы интервала", "  нажмите ENTER "});
  EXPECT_EQ(test::area_rows(rig.terminal.frames().at(message), kRuleArea),
            expect_rows(kRuleArea, with_message));
  // Only the certainty question follows; the window scrolls by two rows for it.
  std::vector<std::string> asked(with_message.begin() + 2, with_message.end());
  asked.insert(asked.end(), {"Каков коэффициент определенности", "диапазон [0-1]? "});
  EXPECT_EQ(test::area_rows(rig.terminal.frames().at(asked_again), kRuleArea),
            expect_rows(kRuleArea, asked));
  // Refused twice, then taken with everything typed before it.
  ASSERT_EQ(rig.store.vur.size(), 1u);
  EXPECT_EQ(rig.store.vur[0], rule("f", "д", "перегрев", "pos", "t > 38", "empty", "empty", 0.9));
}

TEST(RuleDialogs, CertaintyInputs) {
  enum class Outcome { stored, refused, not_a_number };
  struct Case {
    std::string typed;
    Outcome outcome;
    double value;  // when stored
  };
  const Case cases[] = {
      {"0", Outcome::stored, 0.0},         {"1", Outcome::stored, 1.0},
      {"0.25", Outcome::stored, 0.25},     {"0.5", Outcome::stored, 0.5},
      {"1e-1", Outcome::stored, 0.1},      {" 0.3 ", Outcome::stored, 0.3},
      {"1.5", Outcome::refused, 0},        {"-0.1", Outcome::refused, 0},
      {"1.0000001", Outcome::refused, 0},  {"1e3", Outcome::refused, 0},
      {"1e999", Outcome::refused, 0},      {"", Outcome::not_a_number, 0},
      {"много", Outcome::not_a_number, 0}, {"0,5", Outcome::not_a_number, 0},
      {"+0.5", Outcome::not_a_number, 0},  {".5", Outcome::not_a_number, 0},
      {"1.", Outcome::not_a_number, 0},    {"5.", Outcome::not_a_number, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("typed: \"" + c.typed + "\"");
    Rig rig;
    run_with_one_section(rig, 0, [&](DialogScript& s) {
      simple_rule_answers(s, c.typed);
      if (c.outcome == Outcome::refused) s.line("");
      if (c.outcome != Outcome::stored) s.line("0.75");
      s.no();
    });
    bool message_shown = false;
    for (const ScreenGrid& frame : rig.terminal.frames())
      for (const std::string& row : test::area_rows(frame, kRuleArea))
        message_shown |= row == test::pad("Заданный коэффициент не входит", 43);
    EXPECT_EQ(message_shown, c.outcome == Outcome::refused);
    ASSERT_EQ(rig.store.vur.size(), 1u);
    EXPECT_EQ(rig.store.vur[0].certainty, c.outcome == Outcome::stored ? c.value : 0.75);
  }
}

}  // namespace
}  // namespace vur
