// A whole consultation on the engine alone, every question answered yes. The benchmarks reach the
// consultation only through this class, so another way of driving it changes this file alone.
#pragma once

#include <optional>
#include <string>

#include "engine/kb/fact_store.h"
#include "engine/seam/consultation_io.h"

namespace vur::bench {

// Answers that cost nothing: ДА to every question, 1 for every variable, ДАЛЬШЕ after formulas.
struct YesToAll final : ConsultationIo {
  NodeAnswer answer_for(std::string_view) override { return NodeAnswer{Answer::yes}; }
  bool explain_rule(const Rule&) override { return true; }
  void formula_notice() override {}
  std::optional<double> variable_value(std::string_view) override { return 1.0; }
  void reused_value_notice(std::string_view) override {}
  FormulaChoice after_formula(std::string_view, double) override { return FormulaChoice::next; }
};

class ConsultationRun {
 public:
  // The rule set stays in store; questions is how many terminal nodes one run asks.
  ConsultationRun(FactStore& store, int questions);
  ~ConsultationRun();
  // Untimed: what the next run needs (nothing for the engine's own answer source).
  void prepare();
  // One consultation from start to the value of the last hypothesis.
  void run();

 private:
  FactStore& store_;
  YesToAll answers_;
};

}  // namespace vur::bench
