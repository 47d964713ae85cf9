// vurshell test: cases per second over car.rul (10,000 cases) and over a generated set of 10,000
// rules (1,000 cases), on 1, 2 and all processors, each beside the same cases on one thread in the
// same iterations (the speed-up is 1 / x_ref); and one case beside one consultation of the same
// answers through the line front end of `vurshell consult`.
#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/case_run.h"
#include "cli/consult_answers.h"
#include "cli/consult_line_io.h"
#include "engine/infer/consultation.h"
#include "engine/kb/rul_file.h"
#include "measure.h"
#include "platform/cp866.h"
#include "platform/cpu_count.h"
#include "rule_graphs.h"

namespace vur::bench {
namespace {

// A random answer for every terminal node of the store, as a case file holds them.
std::vector<cli::AnswersFile> random_cases(const FactStore& store, int count) {
  std::mt19937 random(20261226);
  const char* answers[] = {"да", "нет", "0.3", "-0.7", "0", "1", "-0.2", "0.9"};
  std::uniform_int_distribution<int> pick(0, 7);
  std::vector<cli::AnswersFile> cases;
  cases.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::string text;
    for (const TerminalNode& t : store.terminal_node)
      text += std::string(t.text) + " = " + cp866::from_utf8(answers[pick(random)]) + "\n";
    cases.emplace_back(text, store);
  }
  return cases;
}

FactStore car_rule_set() {
  FactStore store;
  read_all(store, cp866::from_utf8(VUR_BENCH_EXAMPLES "/car.rul"));
  return store;
}

FactStore generated_rule_set() {
  FactStore store;
  fill_tree(store, 10'000);
  return store;
}

unsigned threads_of(const benchmark::State& state) {
  return state.range(0) == 0 ? usable_processors() : static_cast<unsigned>(state.range(0));
}

void cases_on_threads(benchmark::State& state, const FactStore& store, int count) {
  const std::vector<cli::AnswersFile> cases = random_cases(store, count);
  const unsigned threads = threads_of(state);
  const double seconds = measure_against(
      state,
      [&] {
        return seconds_of([&] { benchmark::DoNotOptimize(cli::run_cases(store, cases, threads)); });
      },
      [&] { benchmark::DoNotOptimize(cli::run_cases(store, cases, 1)); });
  state.counters["threads"] = threads;
  state.counters["cases_per_s"] = count / seconds;
  state.counters["speed_up"] = 1.0 / state.counters["x_ref"];
}

void BM_TestCasesCar(benchmark::State& state) {
  static const FactStore store = car_rule_set();
  cases_on_threads(state, store, 10'000);
}

void BM_TestCases10kRules(benchmark::State& state) {
  static const FactStore store = generated_rule_set();
  cases_on_threads(state, store, 1'000);
}

// One case of `vurshell test` beside one consultation of the same answers as `vurshell consult
// --answers` runs it in-process (the line front end, nothing asked, nothing printed).
void one_case(benchmark::State& state, const FactStore& rules) {
  FactStore store = rules;
  const RuleSet shared(static_cast<const RuleTables&>(rules));
  ConsultationTables tables;
  const std::vector<cli::AnswersFile> cases = random_cases(store, 1);
  std::istringstream no_input;
  std::ostringstream prompts;
  cli::MemoryWatch memory;
  measure_against(
      state,
      [&] {
        return seconds_of([&] {
          benchmark::DoNotOptimize(cli::run_case(shared, tables, cases[0], memory, nullptr));
        });
      },
      [&] {
        cli::AnswersFile answers = cases[0];
        cli::LineConsultationIo io(answers, no_input, prompts, false);
        benchmark::DoNotOptimize(evaluate_hypotheses(store, io));
      });
}

void BM_OneCaseCar(benchmark::State& state) {
  static const FactStore store = car_rule_set();
  one_case(state, store);
}

void BM_OneCase10kRules(benchmark::State& state) {
  static const FactStore store = generated_rule_set();
  one_case(state, store);
}

// 0 stands for every processor this process may use.
BENCHMARK(BM_TestCasesCar)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
BENCHMARK(BM_TestCases10kRules)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_OneCaseCar)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_OneCase10kRules)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace
}  // namespace vur::bench
