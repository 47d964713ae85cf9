// The rule-entry command (main menu item 4).
#pragma once

#include "shell/context.h"

namespace vur {

void enter_rules(Context& ctx);

}  // namespace vur
