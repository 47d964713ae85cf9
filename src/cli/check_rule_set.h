// Every check of one rule file, its findings in line order.
#pragma once

#include <string_view>

#include "cli/check_findings.h"

namespace vur::cli {

// text: the CP866 text of the file as the loader reads it.
Findings check_rule_text(std::string_view text);

}  // namespace vur::cli
