// A whole consultation of a rule tree and of a rule chain of 1,000 and of 100,000 rules, every
// question answered yes, beside a plain depth-first walk of the same graph over integer ids.
#include <benchmark/benchmark.h>

#include "engine_consultation.h"
#include "measure.h"
#include "rule_graphs.h"

namespace vur::bench {
namespace {

void consult(benchmark::State& state, int (*fill)(FactStore&, int)) {
  const int rules = static_cast<int>(state.range(0));
  FactStore store;
  const int questions = fill(store, rules);
  ConsultationRun consultation(store, questions);
  const IdRuleGraph graph(store);
  const double seconds = measure_against(
      state,
      [&] {
        consultation.prepare();
        return seconds_of([&] { consultation.run(); });
      },
      [&] { benchmark::DoNotOptimize(graph.walk()); });
  state.counters["us_per_rule"] = seconds * 1e6 / rules;
}

void BM_ConsultTree(benchmark::State& state) {
  consult(state, fill_tree);
}
void BM_ConsultChain(benchmark::State& state) {
  consult(state, fill_chain);
}

BENCHMARK(BM_ConsultTree)
    ->Arg(1000)
    ->Arg(100'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK(BM_ConsultChain)
    ->Arg(1000)
    ->Arg(100'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

}  // namespace
}  // namespace vur::bench
