// The chaining, the rule stacks and every record of a consultation are measured; no screen.
#include "engine_consultation.h"

#include <string>

#include "engine/infer/consultation.h"

namespace vur::bench {

ConsultationRun::ConsultationRun(FactStore& store, int /*questions*/) : store_(store) {
  store.rule_index();  // the rule index is built once per rule set, not per run
}

ConsultationRun::~ConsultationRun() = default;

void ConsultationRun::prepare() {}

void ConsultationRun::run() {
  evaluate_hypotheses(store_, answers_);
}

}  // namespace vur::bench
