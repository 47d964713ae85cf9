#include "screen/menu/unsaved_rules.h"

#include "platform/cp866.h"
#include "screen/acquire/yes_no.h"
#include "screen/layout.h"

namespace vur {

bool has_unsaved_rules(const Context& ctx) {
  return !ctx.store.rule_set_empty() && mark_of(ctx.store) != ctx.kept_rules;
}

bool may_drop_rules(Context& ctx) {
  if (!has_unsaved_rules(ctx)) return true;
  Console& console = ctx.console;
  const int caller = console.current_window();
  // Tall and wide enough for the pop-up that opens after the question.
  console.make_window(WindowSpec{win::unsaved_question, 0x1E, 0x1E, "", 9, 7, 7, 66, kDoubleFrame});
  console.new_line();
  console.write("  Правила не сохранены. Продолжить без сохранения?"_cp);
  const bool go_on = ask_yes_no(console);
  console.remove_window();
  // The pop-up leaves the entry dialogs' hint line in front; the main menu's comes back.
  console.select_window(win::status);
  console.select_window(caller);
  return go_on;
}

void note_rules_kept(Context& ctx) {
  ctx.kept_rules = mark_of(ctx.store);
}

}  // namespace vur
