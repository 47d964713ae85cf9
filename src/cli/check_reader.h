// Reads a rule file as the loader does, but goes on after a refused line, and checks each fact
// on its own: refused lines, text after a fact, rule fields the chaining does not know,
// certainties outside [0, 1], formulas that cannot be evaluated.
#pragma once

#include <string>
#include <string_view>

#include "cli/finding_list.h"
#include "cli/rule_set_model.h"

namespace vur::cli {

struct ReadRuleSet {
  RuleSetModel model;
  FindingList findings;
};

// text: the CP866 text of a rule file (as rule_file_text gives it).
ReadRuleSet read_rule_set(std::string_view text);

// The bytes of a rule file in either encoding, told apart as the loader does; a line with a
// character that has no CP866 form is refused on its own.
ReadRuleSet read_rule_bytes(std::string_view bytes);
void read_rule_bytes_into(std::string_view bytes, ReadRuleSet& out);

// The file itself, read through the loader in pieces on several threads. Throws PlatformError
// when it cannot be read.
void read_rule_file_into(const std::string& cp866_name, ReadRuleSet& out);

}  // namespace vur::cli
