// What `vurshell consult` prints after the consultation: one line per hypothesis, or one JSON
// document; with the HOW explanation of each result when asked for.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/consult_line_io.h"
#include "engine/kb/fact_store.h"

namespace vur::cli {

struct ConsultReport {
  std::string file;  // the rule file as named on the command line
  const FactStore& store;
  std::vector<std::optional<double>> values;  // of each hypothesis record, in table order
  const std::vector<AskedQuestion>& questions;
  const std::vector<AskedVariable>& variables;
};

// "TEXT: CERTAINTY" or "TEXT: нет заключения" per hypothesis, UTF-8; with how, the explanation
// under each result as lines indented by two blanks.
void write_text_report(std::ostream& out, const ConsultReport& report, bool how);
void write_json_report(std::ostream& out, const ConsultReport& report, bool how);

}  // namespace vur::cli
