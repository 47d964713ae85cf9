// The consultation command (main menu item 9).
#pragma once

#include "shell/context.h"

namespace vur {

void run_consultation(Context& ctx);

}  // namespace vur
