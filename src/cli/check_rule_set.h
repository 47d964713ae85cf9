// Every check of one rule file, its findings in line order.
#pragma once

#include <string>
#include <string_view>

#include "cli/check_findings.h"
#include "cli/check_reader.h"

namespace vur::cli {

// The findings of a CP866 rule-file text (as rule_file_text gives it). Safe to call from several
// threads at once, each with its own text.
Findings check_rule_text(std::string_view text);

// The same for the bytes of a file in either encoding: a UTF-8 text as an editor holds it, or
// CP866. Every line with a character that has no CP866 form is an error of its own.
Findings check_rule_bytes(std::string_view bytes);

// Which checks run over a rule set read.
struct CheckScope {
  // How rules combine their evidence (check_evidence.h, check_paths.h): left out only to
  // measure what they cost.
  bool evidence = true;
};

// Every check over what the reader found, the findings then in line order. The checks run on
// threads of their own.
Findings check_read_rule_set(ReadRuleSet& read, const CheckScope& scope = {});

}  // namespace vur::cli
