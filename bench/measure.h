// Timing an operation beside the plain operation it is compared with, in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace vur::bench {

template <class F>
double seconds_of(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// For a benchmark registered with UseManualTime: each iteration times the reference and then the
// operation (op returns its own seconds, so that it can leave its set-up and clean-up out). The
// benchmark's time is the operation's; the counters add the reference's time in milliseconds
// ("ref_ms") and the ratio of the two ("x_ref"). Returns the operation's mean seconds.
template <class Op, class Reference>
double measure_against(benchmark::State& state, Op&& op, Reference&& reference) {
  double op_total = 0;
  double reference_total = 0;
  for (auto _ : state) {
    reference_total += seconds_of(reference);
    const double t = op();
    op_total += t;
    state.SetIterationTime(t);
  }
  state.counters["ref_ms"] =
      benchmark::Counter(reference_total * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["x_ref"] = op_total / reference_total;
  return op_total / static_cast<double>(state.iterations());
}

// For a benchmark of one long operation: each repetition times one run of it (the benchmark sets
// the time itself), five repetitions, in milliseconds.
inline void once_in_each_of_five(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
}

}  // namespace vur::bench
