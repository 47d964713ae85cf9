// Reads a rule file's text line by line as the loader does, but goes on after a refused line,
// and checks each fact on its own.
#pragma once

#include <string_view>

#include "cli/check_findings.h"
#include "cli/rule_set_model.h"

namespace vur::cli {

struct ReadRuleSet {
  RuleSetModel model;
  Findings findings;
};

// text: the CP866 text of the file (as rule_file_text gives it).
ReadRuleSet read_rule_set(std::string_view text);

}  // namespace vur::cli
