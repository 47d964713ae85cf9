/*
 * Turns the marks and outcomes of a finished test run into covered/total counts and warnings about
 * what the cases left untried. Rules and questions are judged by their coverage marks, hypotheses
 * by comparing the values that the finished cases gave. The findings are gathered group by group
 * and then sorted by source line.
 */
#include "cli/case_coverage.h"

#include <algorithm>
#include <set>
#include <string>

#include "cli/finding_text.h"
#include "platform/cp866.h"
#include "platform/real_text.h"

namespace vur::cli {

namespace {

// An index past the recorded lines gives 0, and such findings sort ahead of those with a line.
long line_of(const std::vector<long>& lines, std::size_t i) {
  return i < lines.size() ? lines[i] : 0;
}

}  // namespace

CoverageReport coverage_report(const LoadedRuleSet& rules, const CaseCoverage& coverage,
                               const std::vector<CaseOutcome>& outcomes) {
  const FactStore& store = rules.store;
  CoverageReport report;
  auto warn = [&](long line, std::string text) {
    report.findings.push_back({line, Severity::warning, std::move(text)});
  };

  report.rules.total = store.vur.size();
  for (std::size_t i = 0; i < store.vur.size(); ++i) {
    // The size check makes a record without a mark count as uncovered.
    if (i < coverage.rules.size() && coverage.rules[i]) {
      ++report.rules.covered;
      continue;
    }
    warn(line_of(rules.lines.rules, i), "правило для "_cp + shown(store.vur[i].conclusion) +
                                            " ни в одном случае не дало значения"_cp);
  }

  report.questions.total = store.terminal_node.size();
  for (std::size_t i = 0; i < store.terminal_node.size(); ++i) {
    if (i < coverage.terminals.size() && coverage.terminals[i]) {
      ++report.questions.covered;
      continue;
    }
    warn(line_of(rules.lines.terminals, i),
         "факт "_cp + shown(store.terminal_node[i].text) + " ни в одном случае не спрашивался"_cp);
  }

  std::size_t finished = 0;
  for (const CaseOutcome& o : outcomes) finished += o.finished() ? 1 : 0;
  std::set<std::string> seen;
  for (std::size_t h = 0; h < store.hypotesis_node.size(); ++h) {
    const std::string text(store.hypotesis_node[h].text);
    if (!seen.insert(text).second) continue;  // the first record of a hypothesis stands for it
    ++report.hypotheses.total;
    std::set<std::string> values;  // as the results window shows them
    bool concluded = false;
    for (const CaseOutcome& o : outcomes) {
      if (!o.finished() || h >= o.values.size()) continue;
      // A case without a conclusion adds an empty string, which differs from every number shown:
      // outcomes 0.5, 0.5 and none make two values, so the hypothesis counts as covered.
      values.insert(o.values[h] ? real_to_text(*o.values[h]) : std::string());
      concluded = concluded || o.values[h].has_value();
    }
    const long line = line_of(rules.lines.hypotheses, h);
    if (!concluded) {
      warn(line, "гипотеза "_cp + shown(text) + " ни в одном случае не получила заключения"_cp);
    } else if (finished >= 2 && values.size() == 1) {
      warn(line, "гипотеза "_cp + shown(text) + " во всех случаях получила одно значение: "_cp +
                     *values.begin());
    } else {
      ++report.hypotheses.covered;
    }
  }
  // The stable sort keeps rule, question and hypothesis warnings in that order when they share a
  // line.
  std::stable_sort(report.findings.begin(), report.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return report;
}

}  // namespace vur::cli
