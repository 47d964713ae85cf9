/*
 * Replays a consultation once for each asked question with that one answer negated, then reports
 * how the value of each hypothesis moved. The runs are spread over worker threads that share the
 * rule view and the recorded answers, while each worker keeps its own tables. The results are
 * paired by position alone: run r belongs to question r, and result h to base value h and
 * hypothesis record h. The writers rely on that, so neither runs nor results may be reordered in
 * place; the text report sorts index lists instead.
 */
#include "cli/sensitivity.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numeric>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "cli/replay_io.h"
#include "engine/infer/consultation.h"
#include "engine/infer/consultation_run.h"
#include "platform/cpu_count.h"
#include "platform/real_text.h"
#include "platform/worker_threads.h"

namespace vur::cli {

namespace {

// An answer other than yes or no is written as its number. Negative zero compares equal to 0, so
// the test turns it into plain zero before it is written.
std::string answer_text(const AskedQuestion& q) {
  switch (q.answer) {
    case Answer::yes:
      return "да";
    case Answer::no:
      return "нет";
    default:
      return real_to_text(q.certainty == 0 ? 0.0 : q.certainty);
  }
}

std::string value_text(const std::optional<double>& value) {
  return value ? real_to_text(*value == 0 ? 0.0 : *value) : "нет заключения";
}

// How much a result changed; one that appears or goes outranks every change of a value (which
// is at most 2 for certainties in [-1, 1]).
double change(const std::optional<double>& before, const std::optional<double>& after) {
  if (before.has_value() != after.has_value()) return INFINITY;
  // Both are absent here, as the mixed cases have returned: no change. Below, both can be
  // dereferenced.
  if (!before) return 0;
  return std::fabs(*after - *before);
}

}  // namespace

AskedQuestion turned_answer(const AskedQuestion& question) {
  AskedQuestion turned = question;
  switch (question.answer) {
    case Answer::yes:
      turned.answer = Answer::no;
      break;
    case Answer::no:
      turned.answer = Answer::yes;
      break;
    default:
      break;
  }
  turned.certainty = question.certainty == 0 ? 0.0 : -question.certainty;
  return turned;
}

std::vector<SensitivityRun> sensitivity_runs(const FactStore& consulted,
                                             const std::vector<AskedQuestion>& questions,
                                             const std::vector<AskedVariable>& variables,
                                             const AnswersFile& answers,
                                             const SensitivitySettings& settings) {
  const auto recorded = recorded_answers(questions);
  const auto variable_answers = recorded_values(variables);

  // A limit of 0 means every question; otherwise the first ones are taken, so a limit of 5 with 3
  // questions gives 3 runs.
  const std::size_t count =
      settings.limit ? std::min(settings.limit, questions.size()) : questions.size();
  std::vector<SensitivityRun> runs(count);
  // The rule set is only read from here on: its lookups are built now, on this thread.
  const RuleSetView rules = consulted.rule_set_view();
  // The result is dropped: the search is made for the lookup it leaves behind, so that no worker
  // has to build it while others read.
  consulted.define.find(std::string_view{});

  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  auto work = [&] {
    ConsultationTables tables;  // each run empties them first
    // Each index goes to one worker, and runs already has its full size, so the slots are filled
    // without a lock. Every worker takes one index too many before it stops: 2 runs and 3 workers
    // leave next at 5.
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      SensitivityRun& run = runs[i];
      run.turned = turned_answer(questions[i]);
      ReplayIo io(recorded, variable_answers, answers, run.turned);
      ConsultationRun rerun(rules, tables, io, dense_run());
      rerun.begin_consultation();
      drive_to_end(rerun, io, tables);
      run.results = rerun.hypothesis_values();
      run.new_questions = io.take_new_questions();
      done.fetch_add(1);
    }
  };
  // No more threads than runs. With no questions this is 0, which is raised to 1 below; that
  // worker finds nothing to do.
  const unsigned threads = static_cast<unsigned>(
      std::min<std::size_t>(settings.threads ? settings.threads : usable_processors(), count));
  {
    // With someone to tell, a thread of its own reports while the workers work (none where no
    // thread can be started: the runs go on untold).
    std::jthread reporter;
    if (settings.progress) {
      try {
        reporter = std::jthread([&](std::stop_token stop) {
          const auto start = std::chrono::steady_clock::now();
          while (!stop.stop_requested()) {
            // The short sleep bounds how long the join at the end of the block waits for this
            // thread, to about a tenth of a second.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!stop.stop_requested() &&
                std::chrono::steady_clock::now() - start >= std::chrono::seconds(1))
              settings.progress(done.load(), count);
          }
        });
      } catch (const std::exception&) {
      }
    }
    run_workers(std::max(threads, 1u), [&](unsigned) { work(); });
  }
  // The reporter was stopped and joined when the block ended, so this call cannot overlap one of
  // its own.
  if (settings.progress) settings.progress(count, count);
  return runs;
}

void write_sensitivity_text(std::ostream& out, const FactStore& store,
                            const std::vector<AskedQuestion>& questions,
                            const std::vector<std::optional<double>>& base,
                            const std::vector<SensitivityRun>& runs) {
  // The shorter length keeps h valid for both the base values and the hypothesis records; each
  // run's own results limit it further below.
  const std::size_t hypotheses = std::min(base.size(), store.hypotesis_node.size());
  std::vector<std::vector<std::size_t>> order(runs.size());
  std::vector<double> largest(runs.size(), 0);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    auto& rows = order[r];
    rows.resize(std::min(hypotheses, runs[r].results.size()));
    std::iota(rows.begin(), rows.end(), 0);
    auto delta = [&](std::size_t h) { return change(base[h], runs[r].results[h]); };
    // Largest change first, ties in record order: changes of 0.2, infinity and 0.2 give the rows
    // 1, 0, 2.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](std::size_t a, std::size_t b) { return delta(a) > delta(b); });
    if (!rows.empty()) largest[r] = delta(rows.front());
  }
  std::vector<std::size_t> by_change(runs.size());
  std::iota(by_change.begin(), by_change.end(), 0);
  std::stable_sort(by_change.begin(), by_change.end(),
                   [&](std::size_t a, std::size_t b) { return largest[a] > largest[b]; });

  out << "Чувствительность: каждый ответ наоборот\n";
  for (std::size_t r : by_change) {
    const SensitivityRun& run = runs[r];
    out << "  " << utf8(run.turned.node) << ": "
        << (r < questions.size() ? answer_text(questions[r]) : "?") << " → "
        << answer_text(run.turned) << '\n';
    for (std::size_t h : order[r]) {
      const auto& before = base[h];
      const auto& after = run.results[h];
      out << "    " << utf8(store.hypotesis_node[h].text) << ": " << value_text(before) << " → "
          << value_text(after);
      // A difference exists only between two values; a result that appears or goes shows just its
      // two texts.
      if (before && after) {
        const double d = *after - *before;
        out << (d == 0 ? " (без изменений)"
                       : " (" + std::string(d > 0 ? "+" : "") + real_to_text(d) + ")");
      }
      out << '\n';
    }
    if (!run.new_questions.empty()) {
      out << "    новые вопросы (ответ из файла ответов, иначе 0):";
      for (std::size_t i = 0; i < run.new_questions.size(); ++i)
        out << (i ? ", «" : " «") << utf8(run.new_questions[i]) << "»";
      out << '\n';
    }
  }
}

// Results stay in record order here, unlike in the text report, and the values before the turn are
// not included.
Json sensitivity_entry_json(const FactStore& store, const SensitivityRun& run) {
  Json results = Json::array();
  for (std::size_t h = 0; h < run.results.size() && h < store.hypotesis_node.size(); ++h)
    results.push_back({{"hypothesis", utf8(store.hypotesis_node[h].text)},
                       {"certainty", json_number(run.results[h])}});
  Json fresh = Json::array();
  for (const std::string& node : run.new_questions) fresh.push_back(utf8(node));
  return {{"node", utf8(run.turned.node)},
          {"answer", answer_name(run.turned.answer)},
          {"certainty", json_number(run.turned.certainty)},
          {"results", results},
          {"new_questions", fresh}};
}

Json sensitivity_json(const FactStore& store, const std::vector<SensitivityRun>& runs) {
  Json list = Json::array();
  for (const SensitivityRun& run : runs) list.push_back(sensitivity_entry_json(store, run));
  return list;
}

// Without a terminal the returned function is empty, which sensitivity_runs tests before it starts
// a reporter. The stream is held by reference and must outlive the function.
std::function<void(std::size_t, std::size_t)> terminal_progress(std::ostream& err, int fd) {
  if (!isatty(fd)) return {};
  return [&err, shown = false](std::size_t done, std::size_t total) mutable {
    if (done == total && !shown) return;  // done within the second: nothing was shown
    shown = true;
    // The carriage return writes over the previous count; the line break comes only with the final
    // one.
    err << "\rповторные консультации: " << done << " из " << total << (done == total ? "\n" : "")
        << std::flush;
  };
}

}  // namespace vur::cli
