#include "screen/menu/unsaved_rules.h"

#include "platform/cp866.h"
#include "screen/layout.h"
#include "screen/yes_no_popup.h"

namespace vur {

bool has_unsaved_rules(const Context& ctx) {
  return !ctx.store.rule_set_empty() && mark_of(ctx.store) != ctx.kept_rules;
}

bool may_drop_rules(Context& ctx) {
  if (!has_unsaved_rules(ctx)) return true;
  Console& console = ctx.console;
  const bool go_on = ask_yes_no_in_window(console, win::unsaved_question,
                                          "Правила не сохранены. Продолжить без сохранения?"_cp);
  // The pop-up leaves the entry dialogs' hint line in front; the main menu's comes back.
  const int caller = console.current_window();
  console.select_window(win::status);
  console.select_window(caller);
  return go_on;
}

void note_rules_kept(Context& ctx) {
  ctx.kept_rules = mark_of(ctx.store);
}

}  // namespace vur
