// A consultation driven from outside: it runs until it needs something (a terminal node's answer,
// a formula variable's value, the choice after a relational rule's questions) or has finished,
// returns that need with what a front end shows for it, and goes on when it is given the answer.
// Any number of sessions may run at once over one shared rule set, each on its own thread.
//
// Thread safety: a session is driven by one thread at a time (start, answer, value, choose and
// the readers); cancel() may be called from any thread at any moment. The rule set is only read.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/kb/fact_store.h"
#include "engine/kb/rule_set.h"
#include "engine/seam/consultation_io.h"

namespace vur {

// Limits of one session; 0 is no limit.
struct SessionLimits {
  std::size_t memory_bytes = 0;               // what the session's own records may hold at once
  std::size_t rule_evaluations_per_step = 0;  // between two needs
};

enum class NeedKind {
  question,        // node: a terminal node to answer (yes, no, a certainty, or WHY)
  variable,        // variable: a formula variable's value
  formula_choice,  // node, value: a relational rule gave the node a value (next, or WHY)
  finished,        // the results are ready
  stopped,         // cancelled, or a limit reached: error says which; the session is over
};

// What happened since the previous need, in order, for a front end that shows it.
struct SessionNotice {
  enum class Kind {
    formula_questions,  // "Требуется задавать вопросы для оценки формулы" before a relational rule
    reused_value,       // variable: used again with the value recorded earlier
  };
  Kind kind;
  std::string variable;  // CP866
};

struct Need {
  NeedKind kind = NeedKind::finished;
  std::string node;      // CP866
  std::string variable;  // CP866, lower-cased
  double value = 0;      // formula_choice
  // The WHY explanations given at this need so far, one per WHY asked, each the lines of the
  // explained rule (CP866). A WHY that found no rule left to explain adds nothing and sets
  // why_exhausted.
  std::vector<std::vector<std::string>> why;
  bool why_exhausted = false;
  std::vector<SessionNotice> notices;
  std::string error;  // stopped: the reason, CP866
};

class ConsultationSession {
 public:
  explicit ConsultationSession(std::shared_ptr<const RuleSet> rules, SessionLimits limits = {});
  // A session over the store's own rule and consultation tables, which it writes as a
  // consultation on the screen does; the store must not change otherwise while the session lives.
  explicit ConsultationSession(FactStore& store, SessionLimits limits = {});
  ~ConsultationSession();
  ConsultationSession(const ConsultationSession&) = delete;
  ConsultationSession& operator=(const ConsultationSession&) = delete;

  // Runs until the first need.
  const Need& start();
  // At a question: yes, no or a certainty goes on to the next need; why explains one more rule
  // and gives the same question again.
  const Need& answer(const NodeAnswer& answer);
  // At a variable: none is an answer that is not a number (the formula then gives no value).
  const Need& value(std::optional<double> value);
  // At formula_choice.
  const Need& choose(FormulaChoice choice);
  const Need& need() const;

  // From any thread: the session stops at its next rule evaluation or at once when it waits.
  void cancel();

  // When finished: the value of each hypothesis record in table order (none without a value).
  const std::vector<std::optional<double>>& hypothesis_values() const;
  // The session's own records (evidence, infer_summary, danswer, varvalue, ...).
  const ConsultationTables& tables() const;
  const RuleTables& rule_tables() const;
  // Bytes the session holds beyond the rule set.
  std::size_t memory_use() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vur
