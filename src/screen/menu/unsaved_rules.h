// Rules entered or changed since the last load or save are not dropped without a word: leaving
// the program, clearing the memory and loading another file ask first.
#pragma once

#include "screen/context.h"

namespace vur {

// The rule set (rules, nodes, definitions) differs from what was last loaded or saved and is not
// empty, so dropping it would lose something.
bool has_unsaved_rules(const Context& ctx);
// True when nothing would be lost, or when the user says to go on without saving; false (Нет or
// ESC) when the command must not drop the rules.
bool may_drop_rules(Context& ctx);
// The rule set in memory is now what a file holds.
void note_rules_kept(Context& ctx);

}  // namespace vur
