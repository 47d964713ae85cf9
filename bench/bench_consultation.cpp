// A whole consultation over generated rule sets of 100,000 rules on the engine alone, every
// question answered yes: the time per rule covers the chaining, the rule stacks and the records.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/cp866.h"
#include "screen/console.h"
#include "screen/consult/consultation.h"
#include "screen/layout.h"
#include "screen/scripted_terminal.h"

namespace vur {
namespace {

constexpr int kRules = 100000;
constexpr int kTerminals = 50000;

std::string node(const char* prefix, int i) {
  return prefix + std::to_string(i);
}

// 50,000 simple rules F<i> <- T<i>, a balanced tree of 49,999 AND rules over the F nodes, and one
// simple rule for the hypothesis: each terminal node is asked once.
void fill_tree(FactStore& store) {
  std::vector<std::string> level;
  for (int i = 0; i < kTerminals; ++i) {
    store.terminal_node.add_last(TerminalNode{node("T", i)});
    store.vur.add_last(Rule{"s", "r", node("F", i), "pos", node("T", i), kEmpty, kEmpty, 0.9});
    level.push_back(node("F", i));
  }
  int next = 0;
  while (level.size() > 1) {
    std::vector<std::string> up;
    for (std::size_t i = 0; i + 1 < level.size(); i += 2) {
      up.push_back(node("M", next++));
      store.vur.add_last(Rule{"a", "r", up.back(), "pos", level[i], "pos", level[i + 1], 0.95});
    }
    if (level.size() % 2 == 1) up.push_back(level.back());
    level.swap(up);
  }
  store.vur.add_last(Rule{"s", "r", "H", "pos", level.front(), kEmpty, kEmpty, 0.8});
  store.hypotesis_node.add_last(HypotesisNode{"H"});
}

// A single chain H <- N1 <- ... <- N99999 <- T: one question, 100,000 rules deep.
void fill_chain(FactStore& store) {
  for (int i = 0; i < kRules; ++i)
    store.vur.add_last(Rule{"s", "r", i == 0 ? "H" : node("N", i), "pos",
                            i + 1 == kRules ? "T" : node("N", i + 1), kEmpty, kEmpty, 1.0});
  store.terminal_node.add_last(TerminalNode{"T"});
  store.hypotesis_node.add_last(HypotesisNode{"H"});
}

// Yes to every question.
class YesToAll final : public ConsultationIo {
 public:
  NodeAnswer answer_for(const std::string&) override { return NodeAnswer{Answer::yes}; }
  bool explain_rule(const Rule&) override { return true; }
  void formula_notice() override {}
  std::optional<double> variable_value(const std::string&) override { return 1.0; }
  void reused_value_notice(const std::string&) override {}
  FormulaChoice after_formula(const std::string&, double) override { return FormulaChoice::next; }
};

void run(benchmark::State& state, void (*fill)(FactStore&)) {
  FactStore store;
  YesToAll io;
  fill(store);
  store.rules_for("s", "");  // the rule index is built once per loaded rule set, not per run
  for (auto _ : state) evaluate_hypotheses(store, io);
  state.counters["time_per_rule"] = benchmark::Counter(
      kRules, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ConsultationTree(benchmark::State& state) {
  run(state, fill_tree);
}
void BM_ConsultationChain(benchmark::State& state) {
  run(state, fill_chain);
}

BENCHMARK(BM_ConsultationTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsultationChain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vur

BENCHMARK_MAIN();
