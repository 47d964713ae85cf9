// Every check of one rule file, its findings in line order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  // Each check gives the memory it worked with back to the system when it ends, so that it does
  // not stand under the findings and the checks still running: for a process that checks one
  // large file and ends (it costs about a millisecond a check, too much for the language server).
  bool give_back_memory = false;
};

// Every check over what the reader found, the findings then in line order (among those of one
// line, in the order of the checks). The checks run on threads of their own.
Findings check_read_rule_set(ReadRuleSet& read, const CheckScope& scope = {});

// The same findings left where each check put them, and read in line order through an index: a
// rule set of many findings is not moved nor sorted as a whole.
class FindingsByCheck {
 public:
  std::vector<FindingList> checks;  // each in line order once put_in_line_order ran

  void put_in_line_order();
  std::size_t size() const { return order_.size(); }
  FindingView view(std::size_t i) const { return checks[order_[i].first].view(order_[i].second); }
  // As FindingList::text.
  std::string_view text(std::size_t i, std::string& room) const {
    return checks[order_[i].first].text(order_[i].second, room);
  }
  // All of them in line order as values, made in parts on several threads (the texts made later
  // are made here: the model they were found in must still be there). Leaves this empty.
  Findings take_all();

 private:
  std::vector<std::pair<std::uint32_t, std::uint32_t>> order_;  // check, finding
};
FindingsByCheck check_read_rule_set_apart(ReadRuleSet& read, const CheckScope& scope = {});

}  // namespace vur::cli
