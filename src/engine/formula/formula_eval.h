// Evaluation of a formula on the value stack, with variable values asked through the consultation
// interface and remembered for the consultation in varvalue.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/formula/formula_tokens.h"
#include "engine/kb/rule_set.h"
#include "engine/seam/consultation_io.h"
#include "engine/seam/evaluation_fault.h"

namespace vur {

// The evaluation of one postfix text that stops at each variable without a recorded value, so
// that its value can come later: run, give the value asked for, run on. Reused values are told
// to the interface as they are met. The text must outlive the evaluation.
class PostfixRun {
 public:
  explicit PostfixRun(std::string_view postfix = {}) : rest_(postfix) {}

  // Applies tokens until a variable needs a value (true: its name is asked_for()) or the text is
  // done (false: result() holds the value, popped from the stack, or none with fault told).
  bool run(ConsultationIo& io, ConsultationTables& state, EvaluationFault* fault);
  const std::string& asked_for() const { return asked_; }
  // The value for asked_for(): none or one that is not finite fails the evaluation, recording
  // nothing; any other is recorded in varvalue and goes on the stack.
  void give(ConsultationTables& state, std::optional<double> value, EvaluationFault* fault);
  bool done() const { return done_; }
  const std::optional<double>& result() const { return result_; }

 private:
  void finish(ConsultationTables& state, EvaluationFault* fault);

  std::string_view rest_;
  std::string asked_;
  std::optional<double> result_;
  bool done_ = false;
};

// The value of a formula text; none when it cannot be evaluated. Every failure is silent; when
// fault is given, it is told why.
std::optional<double> formula_value(ConsultationIo& io, ConsultationTables& store,
                                    std::string_view text, EvaluationFault* fault = nullptr);

// Applies every token of a postfix text, then pops the result from store.stackvalue. Values
// below the result stay on the stack.
std::optional<double> eval_postfix(ConsultationIo& io, ConsultationTables& store,
                                   std::string_view postfix, EvaluationFault* fault = nullptr);

// The value recorded for a (lower-cased) variable name.
std::optional<double> stored_value(const ConsultationTables& store, std::string_view name);

// Asks for the value of a variable and records it in varvalue. Fails at once, recording
// nothing, when the answer is not a finite number.
std::optional<double> ask_variable_value(ConsultationIo& io, ConsultationTables& store,
                                         std::string_view name);

}  // namespace vur
