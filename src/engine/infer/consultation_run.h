// The chaining as a consultation that can wait: it runs until it needs something from outside (a
// terminal node's answer, a formula variable's value, the choice after a relational rule's
// questions) or has finished, and goes on from exactly there when it is given it. What it tells
// on the way (WHY texts, notices, its steps, progress) goes to a sink as it happens.
//
// One run is driven by one thread at a time. It reads the rule set (which must not change while
// it lives) and writes only its own consultation tables, so runs over one rule set may go on at
// once on different threads. The rule copies it leaves in the tables borrow the rule set's texts
// (Text::borrowed) rather than count in them, so that runs on many threads write no shared
// counter: the rule set must outlive the tables. The cancel flag it is given may be set from
// any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formula/relation.h"
#include "engine/infer/node_set.h"
#include "engine/kb/rule_set.h"
#include "engine/seam/consultation_io.h"

namespace vur {

enum class RunNeed {
  finished,        // every hypothesis (or the one node) evaluated
  question,        // question_node(): answer()
  variable,        // variable(): give_value()
  formula_choice,  // formula_node(), formula_certainty(): choose()
  stopped,         // stop_reason(): cancelled or over a limit; the consultation tables are empty
};

enum class StopReason { none, cancelled, memory, rule_evaluations };

// 0 is no limit.
struct RunLimits {
  const std::atomic<bool>* cancelled = nullptr;
  std::size_t memory_bytes = 0;               // the consultation's own records and stack
  std::size_t rule_evaluations_per_step = 0;  // between two needs
  // What it keeps per node sized by the rule set rather than by what it recorded, and each
  // relational expression converted once for all its rules: a little faster, for a program that
  // runs one consultation at a time.
  bool dense = false;
};

// For the one consultation of a program.
inline RunLimits dense_run() {
  RunLimits limits;
  limits.dense = true;
  return limits;
}

class ConsultationRun {
 public:
  // sink: told what happens as it happens; its asking functions are never called (the run stops
  // and returns its need instead). It may throw ConsultationStopped from any call.
  ConsultationRun(RuleSetView rules, ConsultationTables& state, ConsultationIo& sink,
                  RunLimits limits = {});
  ~ConsultationRun();
  ConsultationRun(const ConsultationRun&) = delete;
  ConsultationRun& operator=(const ConsultationRun&) = delete;

  // The whole consultation: the last one's tables emptied, then every hypothesis in table order,
  // each one that gets a value recorded as a danswer record.
  void begin_consultation();
  // What a front end made ready beside other work, taken before begin_consultation: the node id
  // of every hypothesis record in table order, looked up in the run's index (kept only when there
  // is one for each record), and relational forms converted from the run's rule set (used by a
  // dense run).
  void take_hypothesis_ids(std::vector<NodeId> ids);
  void take_relation_forms(RelationForms forms);
  // One node alone, with the tables as they are. rule_evaluations: where the count of rule
  // evaluations goes on from.
  void begin_node(std::string_view node, std::size_t rule_evaluations = 0);

  // Goes on until the next need.
  RunNeed run();
  RunNeed need() const { return need_; }

  // At a question.
  std::string_view question_node() const { return question_; }
  // The node's id in the rule set's index.
  NodeId question_id() const;
  // Yes, no or a certainty records the evidence and goes on at the next run(); why explains
  // the next rule through the sink and leaves the question open.
  void answer(const NodeAnswer& answer);
  // At a variable.
  const std::string& variable() const;
  void give_value(std::optional<double> value);
  // At a formula choice.
  std::string_view formula_node() const;
  double formula_certainty() const;
  void choose(FormulaChoice choice);

  StopReason stop_reason() const { return stop_; }
  // When finished after begin_consultation: the value of each hypothesis record in table order.
  const std::vector<std::optional<double>>& hypothesis_values() const { return hypotheses_; }
  // When finished after begin_node: the node's values in the order they came, and combined.
  const std::vector<double>& node_values() const { return root_values_; }
  std::optional<double> node_value() const { return root_value_; }
  std::size_t rule_evaluations() const { return rule_evaluations_; }
  // The bytes the run holds beside its tables.
  std::size_t memory_bytes() const;

 private:
  struct Level;

  void open_node(NodeId node, std::string_view text);
  void open_hypothesis();
  // The texts and ids of the next batch of hypotheses, from hypothesis_ on: the ids taken, else
  // looked up.
  void look_up_hypotheses();
  void deliver(double value);
  void deliver_nothing();
  void step_node();
  void finish_node();
  void step_rule();
  void step_formula();
  bool count_rule_evaluation();
  void finish_rule(bool has_value, double value);
  void leave_rule(bool has_value, double value);
  const double* answer_of(NodeId node);
  void remember_answers();
  bool over_limit();
  void stop(StopReason reason);
  void leave_levels();

  RuleSetView rules_;
  ConsultationTables& state_;
  ConsultationIo& sink_;
  RunLimits limits_;
  std::vector<Level> levels_;
  NodeSet under_way_;
  NodeValues answers_;
  std::uint64_t answers_version_ = ~std::uint64_t{0};
  std::optional<RelationRun> relation_;
  RelationForms relation_forms_;  // dense only
  std::size_t rule_evaluations_ = 0;
  std::size_t step_start_ = 0;  // rule_evaluations_ when the last need was met
  RunNeed need_ = RunNeed::finished;
  bool waiting_ = false;  // at need_ until it is met
  StopReason stop_ = StopReason::none;
  std::string_view question_;
  bool whole_consultation_ = false;
  std::size_t hypothesis_ = 0;  // the next hypothesis record to evaluate
  // The texts and ids of the hypotheses from the last multiple of the batch on, for a rule set
  // with a batch of them or more.
  static constexpr std::size_t kHypothesisBatch = 256;
  std::vector<std::string_view> next_hypotheses_;
  std::vector<NodeId> next_hypothesis_ids_;
  std::vector<NodeId> hypothesis_ids_;  // of every record, when taken
  std::vector<std::optional<double>> hypotheses_;
  std::vector<double> root_values_;
  bool keep_root_values_ = false;
  std::optional<double> root_value_;
};

// The answer to a question put by the node's id in the rule set's index beside its text: for a
// front end that keeps the answers it has by node id.
using AnswerByNode = std::function<NodeAnswer(NodeId node, std::string_view text)>;

// Drives the run to its end through io's asking functions, as a consultation that calls its
// front end back: the way the screen and the line mode consult. When a call throws
// ConsultationStopped, the consultation tables and the formula stacks are emptied before it
// passes on. Pre: the run's sink is io, or hands io's calls on. answer_by_node, when given, is
// asked the questions in place of io.answer_for.
void drive_to_end(ConsultationRun& run, ConsultationIo& io, ConsultationTables& state,
                  const AnswerByNode* answer_by_node = nullptr);

}  // namespace vur
