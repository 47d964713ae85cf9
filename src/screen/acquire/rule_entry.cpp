/*
 * Runs the whole rule-entry session: it clears the windows, asks the four rule sections in turn,
 * then goes on to definitions and nodes. The later steps depend on the recorded answers: when all
 * four are Нет, the session ends at once with no nodes asked and no closing notice.
 */
#include "screen/acquire/rule_entry.h"

#include <algorithm>
#include <initializer_list>

#include "platform/cp866.h"
#include "screen/acquire/node_dialogs.h"
#include "screen/acquire/rule_dialogs.h"
#include "screen/enter_prompt.h"
#include "screen/layout.h"

namespace vur {

namespace {

void prepare_screen(Console& console) {
  // prompt_status comes last so that it is still current when the ENTER hint is written after the
  // loop.
  for (int window : {win::collection, win::node_entry, win::rule_entry, win::definition_entry,
                     win::prompt_status}) {
    console.select_window(window);
    console.clear_window();
  }
  console.write(" Введите и нажмите ENTER"_cp);
}

void show_closing_notice(Console& console) {
  console.select_window(win::notice);
  console.clear_window();
  // The empty strings give blank lines.
  for (const std::string& line :
       {std::string(), "  Для того, чтобы сделать правила постоянными,"_cp,
        "     сохраните их в файле (см.главное меню)."_cp, std::string(),
        "  Правила могут быть изменены после сохранения,"_cp,
        "используя функцию редактирования (см.главное меню)."_cp}) {
    console.write(line);
    console.new_line();
  }
}

}  // namespace

bool any_rule_section_chosen(const RuleSections& sections) {
  return std::any_of(sections.begin(), sections.end(), [](bool chosen) { return chosen; });
}

void enter_rules(Context& ctx) {
  prepare_screen(ctx.console);
  // Every section is asked, whatever the earlier ones were answered.
  RuleSections sections{};
  sections[0] = enter_simple_rules(ctx);
  sections[1] = enter_and_rules(ctx);
  sections[2] = enter_or_rules(ctx);
  sections[3] = enter_relational_rules(ctx);
  if (!any_rule_section_chosen(sections)) return;
  // The answer is ignored on purpose of flow: nodes are entered even when formulas are declined.
  enter_definitions(ctx);
  enter_terminal_nodes(ctx);
  enter_hypothesis_nodes(ctx);
  show_closing_notice(ctx.console);
  press_enter_prompt(ctx.console);
}

}  // namespace vur
