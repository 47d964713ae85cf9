// The definition, terminal-node and hypothesis-node sections of rule entry. Every element is
// stored as soon as its last line has been read.
#pragma once

#include "screen/context.h"

namespace vur {

// Asks "Хотите ли Вы задать формулы?"; on Да enters definitions until no more follow. Returns
// whether it was answered Да.
bool enter_definitions(Context& ctx);
// At least one node each.
void enter_terminal_nodes(Context& ctx);
void enter_hypothesis_nodes(Context& ctx);

}  // namespace vur
