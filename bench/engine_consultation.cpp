// The chaining, the rule stacks and every record of a consultation are measured; no screen.
#include "engine_consultation.h"

#include <string>

#include "engine/infer/consultation.h"
#include "engine/infer/consultation_io.h"

namespace vur::bench {

struct ConsultationRun::Answers final : ConsultationIo {
  NodeAnswer answer_for(const std::string&) override { return NodeAnswer{Answer::yes}; }
  bool explain_rule(const Rule&) override { return true; }
  void formula_notice() override {}
  std::optional<double> variable_value(const std::string&) override { return 1.0; }
  void reused_value_notice(const std::string&) override {}
  FormulaChoice after_formula(const std::string&, double) override { return FormulaChoice::next; }
};

ConsultationRun::ConsultationRun(FactStore& store, int /*questions*/)
    : store_(store), answers_(std::make_unique<Answers>()) {
  store.rule_index();  // the rule index is built once per rule set, not per run
}

ConsultationRun::~ConsultationRun() = default;

void ConsultationRun::prepare() {}

void ConsultationRun::run() {
  evaluate_hypotheses(store_, *answers_);
}

}  // namespace vur::bench
