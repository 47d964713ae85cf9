// Random rule sets and a scripted user for consulting them two ways: through the callback
// interface and through a session driven from outside. Both ways write the same log, so that a
// test compares every question, WHY text, notice and value in order.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/kb/fact_store.h"
#include "engine/seam/consultation_io.h"
#include "seam/consultation_session.h"

namespace vur::test {

// Every rule kind, definitions, relational rules over three variables, cycles, nodes that no
// rule concludes and hypotheses named twice.
FactStore random_rule_set(std::uint32_t seed, int nodes = 24, int rules = 40);

// The user: how many WHY before each answer, and the answers, all from the seed and the text.
struct Script {
  std::uint32_t seed = 0;
  NodeAnswer answer(std::string_view node) const;
  int whys_before(std::string_view node) const;
  std::optional<double> value(std::string_view variable) const;
  bool why_after_formula(std::string_view node, int asked) const;
};

struct ConsultationLog {
  std::vector<std::string> events;
  std::vector<std::optional<double>> values;
  std::vector<Evidence> evidence;
  std::vector<InferSummary> summary;
  std::vector<Danswer> danswer;
  std::vector<VarValue> varvalue;
  std::size_t stack_records = 0;  // dbvur, tdbvur, adjustflag, convstack, stackvalue together
  bool operator==(const ConsultationLog&) const = default;
};

// Through evaluate_hypotheses and a ConsultationIo answering from the script.
ConsultationLog consult_with_callbacks(FactStore store, const Script& script);
// Through a ConsultationSession over the shared rule set.
ConsultationLog consult_with_session(std::shared_ptr<const RuleSet> rules, const Script& script);

}  // namespace vur::test
