// Many consultations over one shared rule set: sessions open at once, each paused at a question;
// whole consultations on several threads; a paused consultation's step against the same step of
// a consultation that calls its front end back; the sensitivity reruns on every processor.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "cli/sensitivity.h"
#include "engine/infer/consultation.h"
#include "engine/kb/rul_file.h"
#include "engine_consultation.h"
#include "measure.h"
#include "platform/cpu_count.h"
#include "platform/memory_use.h"
#include "rule_graphs.h"
#include "seam/consultation_session.h"

namespace vur::bench {
namespace {

std::string car_rul() {
  return std::string(VUR_BENCH_EXAMPLES) + "/car.rul";
}

// A whole consultation through a session, every question answered yes; the number of answers.
std::size_t consult_session(const std::shared_ptr<const RuleSet>& rules) {
  ConsultationSession session(rules);
  std::size_t answers = 0;
  for (const Need* need = &session.start();
       need->kind != NeedKind::finished && need->kind != NeedKind::stopped; ++answers) {
    if (need->kind == NeedKind::question)
      need = &session.answer(NodeAnswer{Answer::yes});
    else if (need->kind == NeedKind::variable)
      need = &session.value(1.0);
    else
      need = &session.choose(FormulaChoice::next);
  }
  return answers;
}

std::shared_ptr<const RuleSet> tree_set(int rules) {
  FactStore store;
  fill_tree(store, rules);
  return share_rule_set(std::move(store));
}

// 10,000 sessions of car.rul open at once, each paused at its first question: the bytes each
// holds (its own count, and the process's resident memory grown per session) and the time to
// give each its next answer, against the same answer given to one session opened alone.
void BM_OpenSessions(benchmark::State& state) {
  const auto rules = read_rule_set(car_rul());
  constexpr int kOpen = 10'000;
  double per_answer_open = 0;
  double per_answer_alone = 0;
  double bytes_counted = 0;
  double bytes_resident = 0;
  for (auto _ : state) {
    const auto before = read_memory_use().resident;
    std::vector<std::unique_ptr<ConsultationSession>> open;
    open.reserve(kOpen);
    for (int i = 0; i < kOpen; ++i) {
      open.push_back(std::make_unique<ConsultationSession>(rules));
      open.back()->start();
    }
    bytes_resident = static_cast<double>(read_memory_use().resident - before) / kOpen;
    std::size_t counted = 0;
    for (const auto& s : open) counted += s->memory_use();
    bytes_counted = static_cast<double>(counted) / kOpen;
    const double open_seconds = seconds_of([&] {
      for (auto& s : open) benchmark::DoNotOptimize(s->answer(NodeAnswer{Answer::yes}).kind);
    });
    per_answer_open = open_seconds / kOpen;
    double alone_seconds = 0;
    for (int i = 0; i < 1000; ++i) {
      ConsultationSession alone(rules);
      alone.start();
      alone_seconds +=
          seconds_of([&] { benchmark::DoNotOptimize(alone.answer(NodeAnswer{Answer::yes}).kind); });
    }
    per_answer_alone = alone_seconds / 1000;
    state.SetIterationTime(open_seconds);
  }
  state.counters["bytes_per_session"] = bytes_counted;
  state.counters["rss_per_session"] = bytes_resident;
  state.counters["us_per_answer_open"] = per_answer_open * 1e6;
  state.counters["us_per_answer_alone"] = per_answer_alone * 1e6;
  state.counters["x_alone"] = per_answer_open / per_answer_alone;
}
BENCHMARK(BM_OpenSessions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// Whole consultations on N threads at once over one rule set, beside the same consultations on
// one thread: consultations per second and the speed-up per processor.
void throughput(benchmark::State& state, const std::shared_ptr<const RuleSet>& rules,
                int consultations) {
  const unsigned threads =
      state.range(0) == 0 ? usable_processors() : static_cast<unsigned>(state.range(0));
  auto run_on = [&](unsigned n) {
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < n; ++t)
      workers.emplace_back([&] {
        while (next.fetch_add(1) < consultations) benchmark::DoNotOptimize(consult_session(rules));
      });
    for (auto& w : workers) w.join();
  };
  double one_total = 0;
  double many_total = 0;
  for (auto _ : state) {
    one_total += seconds_of([&] { run_on(1); });
    const double t = seconds_of([&] { run_on(threads); });
    many_total += t;
    state.SetIterationTime(t);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["threads"] = threads;
  state.counters["per_second"] = consultations * iterations / many_total;
  state.counters["speedup"] = one_total / many_total;
  state.counters["speedup_per_thread"] = one_total / many_total / threads;
}
void BM_ThroughputCar(benchmark::State& state) {
  throughput(state, read_rule_set(car_rul()), 20'000);
}
void BM_ThroughputTree10k(benchmark::State& state) {
  throughput(state, tree_set(10'000), 200);
}
// On 1, 2 and all processors (0).
void on_processors(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(2)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
}
BENCHMARK(BM_ThroughputCar)->Apply(on_processors);
BENCHMARK(BM_ThroughputTree10k)->Apply(on_processors);

// A consultation of the 10k-rule tree answered step by step through a session, beside the same
// consultation calling its front end back: the cost per answer of pausing.
void BM_PausedStep(benchmark::State& state) {
  FactStore store;
  fill_tree(store, 10'000);
  FactStore called_back = store;
  called_back.rule_index();
  const auto rules = share_rule_set(std::move(store));
  YesToAll yes;
  std::size_t answers = 0;
  measure_against(
      state, [&] { return seconds_of([&] { answers = consult_session(rules); }); },
      [&] { evaluate_hypotheses(called_back, yes); });
  state.counters["answers"] = static_cast<double>(answers);
}
BENCHMARK(BM_PausedStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5);

// The sensitivity reruns of the 10k-rule tree (every question turned once) on every processor,
// against the bound (questions / processors) x one consultation: x_ref at most 1.5.
void BM_SensitivityTree10k(benchmark::State& state) {
  FactStore store;
  const int questions = fill_tree(store, 10'000);
  std::vector<cli::AskedQuestion> asked;
  for (const TerminalNode& t : store.terminal_node)
    asked.push_back(cli::AskedQuestion{t.text.str(), Answer::yes, 1.0});
  YesToAll yes;
  evaluate_hypotheses(store, yes);
  const cli::AnswersFile none;
  const unsigned processors = usable_processors();
  measure_against(
      state,
      [&] {
        return seconds_of(
            [&] { benchmark::DoNotOptimize(cli::sensitivity_runs(store, asked, {}, none)); });
      },
      [&] {
        // One consultation, scaled to the bound afterwards by the counter below.
        FactStore work = store;
        evaluate_hypotheses(work, yes);
      });
  state.counters["questions"] = questions;
  state.counters["processors"] = processors;
  state.counters["bound_factor"] = static_cast<double>(questions) / processors;
}
BENCHMARK(BM_SensitivityTree10k)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace
}  // namespace vur::bench
