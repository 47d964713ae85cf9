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

#include "engine/infer/consultation.h"
#include "engine/infer/consultation_run.h"
#include "platform/cpu_count.h"
#include "platform/real_text.h"

namespace vur::cli {

namespace {

// Answers every question from the recorded answers, and every variable from the recorded values;
// explains nothing and shows nothing.
class RerunIo final : public ConsultationIo {
 public:
  using VariableAnswers = std::unordered_map<std::string, std::vector<std::optional<double>>>;

  RerunIo(const std::unordered_map<std::string, NodeAnswer>& recorded,
          const VariableAnswers& variables, const AnswersFile& answers, const AskedQuestion& turned)
      : recorded_(recorded), variables_(variables), answers_(answers), turned_(turned) {}

  NodeAnswer answer_for(std::string_view node_text) override {
    const std::string node(node_text);
    if (node == turned_.node) return NodeAnswer{turned_.answer, turned_.certainty};
    if (auto it = recorded_.find(node); it != recorded_.end()) return it->second;
    if (asked_new_.insert(node).second) new_questions_.push_back(node);
    if (auto answer = answers_.node_answer(node)) return *answer;
    return NodeAnswer{Answer::certainty, 0.0};
  }
  bool explain_rule(const Rule&) override { return true; }
  void formula_notice() override {}
  std::optional<double> variable_value(std::string_view name_text) override {
    const std::string name(name_text);
    const std::size_t asked = asked_variables_[name]++;
    if (auto it = variables_.find(name); it != variables_.end() && asked < it->second.size())
      return it->second[asked];
    return answers_.variable(name);
  }
  void reused_value_notice(std::string_view) override {}
  FormulaChoice after_formula(std::string_view, double) override { return FormulaChoice::next; }

  std::vector<std::string> take_new_questions() { return std::move(new_questions_); }

 private:
  const std::unordered_map<std::string, NodeAnswer>& recorded_;
  const VariableAnswers& variables_;
  const AnswersFile& answers_;
  const AskedQuestion& turned_;
  std::unordered_map<std::string, std::size_t> asked_variables_;
  std::unordered_set<std::string> asked_new_;
  std::vector<std::string> new_questions_;
};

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
  std::unordered_map<std::string, NodeAnswer> recorded;
  for (const AskedQuestion& q : questions)
    recorded.try_emplace(q.node, NodeAnswer{q.answer, q.certainty});
  RerunIo::VariableAnswers variable_answers;
  for (const AskedVariable& v : variables) variable_answers[v.name].push_back(v.value);

  const std::size_t count =
      settings.limit ? std::min(settings.limit, questions.size()) : questions.size();
  std::vector<SensitivityRun> runs(count);
  // The rule set is only read from here on: its lookups are built now, on this thread.
  const RuleSetView rules = consulted.rule_set_view();
  consulted.define.find(std::string_view{});

  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  auto work = [&] {
    ConsultationTables tables;  // each run empties them first
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      SensitivityRun& run = runs[i];
      run.turned = turned_answer(questions[i]);
      RerunIo io(recorded, variable_answers, answers, run.turned);
      ConsultationRun rerun(rules, tables, io, dense_run());
      rerun.begin_consultation();
      drive_to_end(rerun, io, tables);
      run.results = rerun.hypothesis_values();
      run.new_questions = io.take_new_questions();
      done.fetch_add(1);
    }
  };
  const unsigned threads = static_cast<unsigned>(
      std::min<std::size_t>(settings.threads ? settings.threads : usable_processors(), count));
  // With someone to tell, this thread reports while the others work; else it works too.
  const bool reporting = static_cast<bool>(settings.progress);
  std::vector<std::thread> workers;
  for (unsigned t = reporting ? 0 : 1; t < threads; ++t) workers.emplace_back(work);
  if (reporting) {
    const auto start = std::chrono::steady_clock::now();
    while (done.load() < count) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(1))
        settings.progress(done.load(), count);
    }
  } else {
    work();
  }
  for (auto& worker : workers) worker.join();
  if (settings.progress) settings.progress(count, count);
  return runs;
}

void write_sensitivity_text(std::ostream& out, const FactStore& store,
                            const std::vector<AskedQuestion>& questions,
                            const std::vector<std::optional<double>>& base,
                            const std::vector<SensitivityRun>& runs) {
  const std::size_t hypotheses = std::min(base.size(), store.hypotesis_node.size());
  std::vector<std::vector<std::size_t>> order(runs.size());
  std::vector<double> largest(runs.size(), 0);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    auto& rows = order[r];
    rows.resize(std::min(hypotheses, runs[r].results.size()));
    std::iota(rows.begin(), rows.end(), 0);
    auto delta = [&](std::size_t h) { return change(base[h], runs[r].results[h]); };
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

std::function<void(std::size_t, std::size_t)> terminal_progress(std::ostream& err, int fd) {
  if (!isatty(fd)) return {};
  return [&err, shown = false](std::size_t done, std::size_t total) mutable {
    if (done == total && !shown) return;  // done within the second: nothing was shown
    shown = true;
    err << "\rповторные консультации: " << done << " из " << total << (done == total ? "\n" : "")
        << std::flush;
  };
}

}  // namespace vur::cli
