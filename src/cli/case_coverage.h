// What a run of `vurshell test --coverage` left untried in the rule set.
#pragma once

#include <cstddef>
#include <vector>

#include "cli/case_run.h"
#include "cli/check_findings.h"
#include "cli/input_files.h"

namespace vur::cli {

struct Covered {
  std::size_t covered = 0;
  std::size_t total = 0;
};

struct CoverageReport {
  // Warnings in line order: each rule that never gave a value, each terminal node never asked,
  // each hypothesis never concluded or given the same value by every case that finished (when
  // two or more did).
  Findings findings;
  Covered rules, questions, hypotheses;
};

CoverageReport coverage_report(const LoadedRuleSet& rules, const CaseCoverage& coverage,
                               const std::vector<CaseOutcome>& outcomes);

}  // namespace vur::cli
