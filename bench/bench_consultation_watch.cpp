// What watching a long consultation costs: a ladder of diamonds (each level uses the next one
// three times, so 3^depth - 1 rule evaluations) evaluated by the engine with answers that cost
// nothing, and on the screen with the watch looking at the clock, the terminal and the memory.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/infer/consultation.h"
#include "engine_consultation.h"
#include "screen/console.h"
#include "screen/consult/consultation_watch.h"
#include "screen/consult/screen_io.h"
#include "screen/context.h"
#include "screen/layout.h"
#include "screen/scripted_terminal.h"

namespace vur {
namespace {

constexpr int kDepth = 11;
constexpr double kEvaluations = 177146;  // 3^11 - 1

void fill_ladder(FactStore& store) {
  for (int i = 0; i < kDepth; ++i) {
    const std::string node = "N" + std::to_string(i);
    const std::string next = "N" + std::to_string(i + 1);
    store.vur.add_last(Rule{"s", "r", node, "pos", next, kEmpty, kEmpty, 0.9});
    store.vur.add_last(Rule{"a", "r", node, "pos", next, "pos", next, 0.8});
  }
  store.terminal_node.add_last(TerminalNode{"N" + std::to_string(kDepth)});
  store.hypotesis_node.add_last(HypotesisNode{"N0"});
}

void per_evaluation(benchmark::State& state) {
  state.counters["time_per_evaluation"] = benchmark::Counter(
      kEvaluations, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LadderUnwatched(benchmark::State& state) {
  FactStore store;
  fill_ladder(store);
  bench::YesToAll io;
  for (auto _ : state) evaluate_hypotheses(store, io);
  per_evaluation(state);
}

void BM_LadderWatchedOnTheScreen(benchmark::State& state) {
  ScriptedTerminal terminal;
  Console console(terminal);
  FactStore store;
  Context ctx{console, store, {}};
  create_layout(console);
  console.select_window(win::consultation);
  fill_ladder(store);
  for (auto _ : state) {
    terminal.push("\r");  // ДА to the one question
    ConsultationWatch watch(console, WatchSettings::of_machine());
    ScreenConsultationIo io(ctx, &watch);
    evaluate_hypotheses(store, io);
    watch.finish();
  }
  per_evaluation(state);
}

BENCHMARK(BM_LadderUnwatched)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LadderWatchedOnTheScreen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vur
