// What `vurshell consult` prints after the consultation: one line per hypothesis, or one JSON
// document; with the HOW explanation of each result when asked for.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/consult_line_io.h"
#include "cli/report_values.h"
#include "cli/sensitivity.h"
#include "engine/kb/fact_store.h"

namespace vur::cli {

struct ConsultReport {
  std::string file;  // the rule file as named on the command line
  const FactStore& store;
  std::vector<std::optional<double>> values;  // of each hypothesis record, in table order
  const std::vector<AskedQuestion>& questions;
  const std::vector<AskedVariable>& variables;
  const Json* why_not = nullptr;                             // the WHY NOT explanation asked for
  const std::vector<SensitivityRun>* sensitivity = nullptr;  // the runs with one answer turned
};

// "TEXT: CERTAINTY" or "TEXT: нет заключения" per hypothesis, UTF-8; with how, the explanation
// under each result as lines indented by two blanks; then the WHY NOT explanation and the
// sensitivity, each after an empty line.
void write_text_report(std::ostream& out, const ConsultReport& report, bool how);
void write_json_report(std::ostream& out, const ConsultReport& report, bool how);

}  // namespace vur::cli
