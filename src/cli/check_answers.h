// The check of an answers file against the rule set it is meant for: every line consult would
// refuse (each one, not only the first), keys that no consultation asks, and keys that look like
// a node's text without being it. One call at a time over one model: the definitions' lookup
// is built on its first use.
#pragma once

#include <string_view>

#include "cli/check_findings.h"
#include "cli/rule_set_model.h"

namespace vur::cli {

// text: the CP866 text of the answers file. Errors are the lines consult refuses; warnings the
// keys it would never use.
Findings check_answers_text(std::string_view text, const RuleSetModel& model);

}  // namespace vur::cli
