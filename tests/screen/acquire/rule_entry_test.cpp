#include "screen/acquire/rule_entry.h"

#include <gtest/gtest.h>

#include "screen/acquire/dialog_script.h"
#include "screen/layout.h"
#include "screen/menu/main_menu.h"

namespace vur {
namespace {

using test::cp;
using test::DialogScript;
using test::expect_rows;
using test::kCollectionArea;
using test::kNodeArea;
using test::kNoticeArea;
using test::kRuleArea;
using test::pad;
using test::Rig;

const char* const kHint = " Введите и нажмите ENTER";

TEST(AnyRuleSectionChosen, NeedsAtLeastOneDa) {
  EXPECT_FALSE(any_rule_section_chosen({false, false, false, false}));
  EXPECT_TRUE(any_rule_section_chosen({true, false, false, false}));
  EXPECT_TRUE(any_rule_section_chosen({false, false, false, true}));
}

TEST(RuleEntry, DecliningAllFourSectionsReturnsRightAfterTheFourthQuestion) {
  Rig rig;
  create_layout(rig.console);
  // What an earlier run left in the windows is cleared first.
  for (int window : {win::collection, win::node_entry, win::rule_entry, win::definition_entry,
                     win::prompt_status}) {
    rig.console.select_window(window);
    rig.console.write("old");
  }
  rig.store.terminal_node.add_last(TerminalNode{"old"});
  DialogScript(rig.terminal).no().esc().no().no();  // ESC counts as Нет
  ASSERT_NO_THROW(run_menu_command(rig.ctx, 4));
  EXPECT_EQ(rig.terminal.keys_left(), 0u);

  EXPECT_EQ(
      test::area_rows(rig.grid(), kCollectionArea),
      expect_rows(kCollectionArea,
                  {"", "  Нужны ли простые", "правила-импликации? Нет ", "  Нужны ли правила-",
                   "импликации AND? Нет ", "  Нужны ли правила-", "импликации OR? Нет ",
                   "  Нужны ли правила в виде", "реляционных выражений? Нет "}));
  // No definition, node or notice dialog, and nothing stored or lost.
  EXPECT_EQ(test::area_rows(rig.grid(), kNodeArea), expect_rows(kNodeArea, {}));
  EXPECT_EQ(test::area_rows(rig.grid(), kRuleArea), expect_rows(kRuleArea, {}));
  EXPECT_EQ(rig.row(24), pad(kHint));
  EXPECT_EQ(rig.store.vur.size(), 0u);
  ASSERT_EQ(rig.store.terminal_node.size(), 1u);
  EXPECT_EQ(rig.console.current_window(), win::collection);
}

TEST(RuleEntry, OnlyTheRelationalSectionReachesDefinitionsNodesAndTheNotice) {
  Rig rig;
  create_layout(rig.console);
  rig.terminal.record_frames(true);
  DialogScript script(rig.terminal);
  script.no().no().no().yes();
  script.line("перегрев").line("t > 38").no().no().line("0.9").no();
  script.yes().line("t").line("(a+b)/2").no();
  const std::size_t nodes = script.mark();
  script.line("a").no().line("перегрев").no();
  const std::size_t last_enter = script.mark();
  script.keys(keys::kEnter);
  run_menu_command(rig.ctx, 4);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);

  const ScreenGrid& at_nodes = rig.terminal.frames().at(nodes);
  EXPECT_EQ(test::area_rows(at_nodes, kCollectionArea),
            expect_rows(kCollectionArea,
                        // The first definition begins with a new line in this window.
                        {"правила-импликации? Нет ", "  Нужны ли правила-", "импликации AND? Нет ",
                         "  Нужны ли правила-", "импликации OR? Нет ", "  Нужны ли правила в виде",
                         "реляционных выражений? Да ", "Хотите ли Вы задать формулы? Да ", ""}))
      << test::screen_dump(at_nodes);
  EXPECT_EQ(test::row_text(at_nodes, 24), pad(kHint));

  const ScreenGrid& at_end = rig.terminal.frames().at(last_enter);
  EXPECT_EQ(test::area_rows(at_end, kNoticeArea),
            expect_rows(kNoticeArea, {"", "  Для того, чтобы сделать правила постоянными,",
                                      "     сохраните их в файле (см.главное меню).", "",
                                      "  Правила могут быть изменены после сохранения,",
                                      "используя функцию редактирования (см.главное меню)."}))
      << test::screen_dump(at_end);
  EXPECT_EQ(test::row_text(at_end, 24),
            pad(std::string(24, ' ') + " Для продолжения нажмите ENTER"));
  EXPECT_FALSE(rig.console.has_window(win::continue_prompt));

  ASSERT_EQ(rig.store.vur.size(), 1u);
  EXPECT_EQ(rig.store.vur[0].kind, "f");
  EXPECT_EQ(rig.store.vur[0].premise1, "t > 38");
  ASSERT_EQ(rig.store.define.size(), 1u);
  EXPECT_EQ(rig.store.define[0], (Define{"t", "(a+b)/2"}));
  ASSERT_EQ(rig.store.terminal_node.size(), 1u);
  EXPECT_EQ(rig.store.terminal_node[0].text, "a");
  ASSERT_EQ(rig.store.hypotesis_node.size(), 1u);
  EXPECT_EQ(rig.store.hypotesis_node[0].text, cp("перегрев"));
}

TEST(RuleEntry, ASecondRunAppendsAfterTheFirst) {
  Rig rig;
  create_layout(rig.console);
  rig.terminal.record_frames(true);
  DialogScript script(rig.terminal);
  // First run: one simple rule.
  script.yes().line("грипп").line("жар").no().yes().line("0.6").no();
  script.no().no().no().no();
  script.line("жар").no().line("грипп").no().keys(keys::kEnter);
  // Second run: one AND rule, the same terminal node again.
  script.no().yes();
  const std::size_t second_conclusion = script.mark();
  script.line("грипп").line("жар").no().line("кашель").no().no().line("0.8").no();
  script.no().no().no();
  const std::size_t second_nodes = script.mark();
  script.line("жар").yes().line("кашель").no().line("простуда").no().keys(keys::kEnter);
  run_menu_command(rig.ctx, 4);
  run_menu_command(rig.ctx, 4);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);

  ASSERT_EQ(rig.store.vur.size(), 2u);
  EXPECT_EQ(rig.store.vur[0],
            (Rule{"s", cp("д"), cp("грипп"), "pos", cp("жар"), "empty", "empty", 0.6}));
  EXPECT_EQ(rig.store.vur[1],
            (Rule{"a", cp("н"), cp("грипп"), "pos", cp("жар"), "pos", cp("кашель"), 0.8}));
  ASSERT_EQ(rig.store.terminal_node.size(), 3u);
  EXPECT_EQ(rig.store.terminal_node[0].text, cp("жар"));
  EXPECT_EQ(rig.store.terminal_node[1].text, cp("жар"));
  EXPECT_EQ(rig.store.terminal_node[2].text, cp("кашель"));
  ASSERT_EQ(rig.store.hypotesis_node.size(), 2u);
  EXPECT_EQ(rig.store.hypotesis_node[0].text, cp("грипп"));
  EXPECT_EQ(rig.store.hypotesis_node[1].text, cp("простуда"));
  // The second run starts from cleared windows: nothing of the first run's rule above the
  // second's first question.
  const ScreenGrid& asked = rig.terminal.frames().at(second_conclusion);
  EXPECT_EQ(test::area_rows(asked, kRuleArea),
            expect_rows(kRuleArea, {"", "   ЗАДАНИЕ ПРАВИЛА-ИМПЛИКАЦИИ С AND ",
                                    "Что может быть выведено из этой импликации?"}))
      << test::screen_dump(asked);
  const ScreenGrid& shown = rig.terminal.frames().at(second_nodes);
  EXPECT_EQ(test::area_rows(shown, kCollectionArea),
            expect_rows(kCollectionArea,
                        {"  Нужны ли простые", "правила-импликации? Нет ", "  Нужны ли правила-",
                         "импликации AND? Да ", "  Нужны ли правила-", "импликации OR? Нет ",
                         "  Нужны ли правила в виде", "реляционных выражений? Нет ",
                         "Хотите ли Вы задать формулы? Нет "}));
}

}  // namespace
}  // namespace vur
