// What each answer weighs: the consultation run again once for every question that was asked,
// with only that answer turned round (да and нет swapped, a certainty c made -c), and what every
// hypothesis then gets.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/consult_answers.h"
#include "cli/consult_line_io.h"
#include "cli/report_values.h"
#include "engine/kb/fact_store.h"

namespace vur::cli {

struct SensitivityRun {
  AskedQuestion turned;  // the question with its answer turned round
  // The value of each hypothesis record, in table order (none: no value).
  std::vector<std::optional<double>> results;
  // Terminal nodes the first run never asked, in order asked: each took the answers file's
  // answer, else the certainty 0 (no evidence either way). Which nodes are evaluated depends on
  // the rules and the variable values only, which the runs repeat, so normally there are none.
  std::vector<std::string> new_questions;
};

// The answer turned round.
AskedQuestion turned_answer(const AskedQuestion& question);

// One run per question, in the order asked. consulted: the store after the consultation, whose
// rules are run (it is not changed). Every variable gets the answers the consultation got for it,
// in the same order (one that was no number again none), so that the runs differ from it in the
// turned answer alone. The runs ask nothing and write nothing.
// How the runs go: on how many threads (0: every processor this process may use), for the
// first `limit` questions asked only (0: all), and whom to tell how far they are: called about
// every tenth of a second from one thread once they have taken a second, and once at the end
// (after a second or not).
struct SensitivitySettings {
  unsigned threads = 0;
  std::size_t limit = 0;
  std::function<void(std::size_t done, std::size_t total)> progress;
};

// The runs go on at once over the one rule set, each with tables of its own; the answers file
// and the recorded answers are only read.
std::vector<SensitivityRun> sensitivity_runs(const FactStore& consulted,
                                             const std::vector<AskedQuestion>& questions,
                                             const std::vector<AskedVariable>& variables,
                                             const AnswersFile& answers,
                                             const SensitivitySettings& settings = {});

// A progress line on a terminal: "повторные консультации: N из M", rewritten in place; nothing
// when the stream is not a terminal.
std::function<void(std::size_t, std::size_t)> terminal_progress(std::ostream& err, int fd);

// For each run, the question and the turned answer, then every hypothesis with its certainty
// before and after; the questions whose turning changes most come first, and within one the
// hypotheses that change most. A result that appears or goes counts as the largest change.
// base: the values of the consultation itself.
void write_sensitivity_text(std::ostream& out, const FactStore& store,
                            const std::vector<AskedQuestion>& questions,
                            const std::vector<std::optional<double>>& base,
                            const std::vector<SensitivityRun>& runs);

// [{"node", "answer", "certainty", "results": [{"hypothesis", "certainty"}...], "new_questions"}
// ...], one entry per question in the order asked, results in hypothesis order; "answer" is the
// form of the turned answer ("yes", "no" or "certainty"), "certainty" its number.
Json sensitivity_json(const FactStore& store, const std::vector<SensitivityRun>& runs);
// One entry of that list.
Json sensitivity_entry_json(const FactStore& store, const SensitivityRun& run);

}  // namespace vur::cli
