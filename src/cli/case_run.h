// Running the cases of `vurshell test` and `vurshell diff`: each case is a whole consultation
// answered from its case file alone (a question it does not answer ends it), on as many threads
// as asked, each with its own copy of the rule set.
//
// Thread safety: run_cases starts its own threads; the rule set and answers handed to it are
// only read while it runs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/consult_answers.h"
#include "engine/kb/fact_store.h"

namespace vur::cli {

// What one case gave.
struct CaseOutcome {
  std::vector<std::optional<double>> values;  // of each hypothesis record, in table order
  // The question the case does not answer (UTF-8: the node's text, or "значение переменной X").
  std::optional<std::string> unanswered;
  bool out_of_memory = false;
  bool finished() const { return !unanswered && !out_of_memory; }
};

// Which rules gave a value and which terminal nodes were asked, by record index, over the cases
// one thread ran; merged afterwards.
struct CaseCoverage {
  std::vector<bool> rules;      // of store.vur
  std::vector<bool> terminals;  // of store.terminal_node
  void merge(const CaseCoverage& other);
};

// One case on the store given (a copy of the loaded rule set that this thread owns; its
// consultation tables are emptied first). answers is copied, so that the same one serves again.
// coverage: none, or sized for the store, is marked.
CaseOutcome run_case(FactStore& store, const AnswersFile& answers, CaseCoverage* coverage);

// Every case, on up to `threads` threads (0: every processor this process may use), in the
// order of cases. coverage: none, or filled for the whole run.
std::vector<CaseOutcome> run_cases(const FactStore& rules, const std::vector<AnswersFile>& cases,
                                   unsigned threads, CaseCoverage* coverage = nullptr);

}  // namespace vur::cli
