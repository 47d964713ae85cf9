// Every check of one rule file, its findings in line order.
#pragma once

#include <string>

#include "cli/check_findings.h"

namespace vur::cli {

// text: the CP866 text of the file as the loader reads it. It is let go of once read, before the
// checks over the whole rule set need their memory.
Findings check_rule_text(std::string text);

}  // namespace vur::cli
