// The one interface through which a consultation meets the world outside the engine: it asks for
// the answers it needs (a terminal node's certainty, a formula variable's value, what to do after
// a relational rule's questions) and tells what a front end may want to show. The 80x25 screen
// and the command line each implement it.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/kb/records.h"
#include "engine/seam/evaluation_fault.h"

namespace vur {

// The answer to a terminal-node question.
enum class Answer { yes, no, certainty, why };

struct NodeAnswer {
  Answer kind = Answer::yes;
  double certainty = 0;  // Answer::certainty only. Pre: a number in [-1.0, 1.0]
  bool operator==(const NodeAnswer&) const = default;
};

// The form of an answer wherever a document names one: "yes", "no", "certainty" (the number then
// beside it) or "why".
inline const char* answer_name(Answer answer) {
  switch (answer) {
    case Answer::yes:
      return "yes";
    case Answer::no:
      return "no";
    case Answer::certainty:
      return "certainty";
    case Answer::why:
      break;
  }
  return "why";
}

// The choice after a relational rule's questions.
enum class FormulaChoice { next, why };

// Thrown by a front end from any of the calls below to end the consultation at once. The engine
// then leaves the consultation tables and the formula stacks empty and lets it pass on.
class ConsultationStopped : public std::runtime_error {
 public:
  ConsultationStopped() : std::runtime_error("consultation stopped") {}
};

// How many rule evaluations lie between two progress calls.
inline constexpr std::size_t kProgressInterval = 256;

class ConsultationIo {
 public:
  virtual ~ConsultationIo() = default;

  // The answer for a terminal node that has no recorded answer yet. After Answer::why the engine
  // explains the next rule of the chain and asks again.
  virtual NodeAnswer answer_for(std::string_view node) = 0;
  // Explains the rule a WHY step took (the innermost one first, then outwards). False when the
  // rule cannot be explained (an unknown kind or polarity); the engine then offers the next one.
  virtual bool explain_rule(const Rule& rule) = 0;

  // Before the questions of a relational rule's formulas.
  virtual void formula_notice() = 0;
  // The value of a formula variable (lower-cased name); none when the answer is not a number.
  virtual std::optional<double> variable_value(std::string_view name) = 0;
  // A variable is used again with the value recorded for it earlier.
  virtual void reused_value_notice(std::string_view name) = 0;
  // After a relational rule for the node gave its value; FormulaChoice::why explains a rule and
  // asks again.
  virtual FormulaChoice after_formula(std::string_view node, double value) = 0;

  // A rule gave its conclusion a value (recorded in infer_summary just before).
  virtual void rule_value_obtained(const Rule& /*rule*/, double /*value*/) {}
  // What the chaining did, step by step, for explanations after the run. Every evaluation of a
  // node lies between node_entered and node_left, with the evaluations of its rules between
  // them; a node whose evaluation is already under way further up the chain gives no value at
  // the inner occurrence and is told by node_under_way alone. Every rule evaluation (the copy on
  // the rule stack) lies between rule_entered and rule_left, with its premises' evaluations
  // between them; a relational rule tells the outcome of its expression in between too.
  virtual void node_entered(std::string_view /*node*/) {}
  virtual void node_left(std::string_view /*node*/, std::optional<double> /*value*/) {}
  virtual void node_under_way(std::string_view /*node*/) {}
  virtual void rule_entered(const Rule& /*copy*/) {}
  virtual void rule_left(const Rule& /*copy*/, std::optional<double> /*value*/) {}
  // holds: 1.0 or -1.0, or none; then fault says why.
  virtual void relation_evaluated(std::string_view /*expression*/, std::optional<double> /*holds*/,
                                  const RelationFault& /*fault*/) {}

  // Every kProgressInterval rule evaluations: the number evaluated so far in this consultation (or
  // call of evaluate_node). Cheap to call; a front end may throw ConsultationStopped from it.
  virtual void progress(std::size_t /*rule_evaluations*/) {}
};

}  // namespace vur
