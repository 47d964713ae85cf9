/*
 * Works through postfix text token by token over the shared stack in stackvalue: numbers and
 * recorded variables are pushed, and operators replace their operands by a result. The evaluation
 * can pause: run returns at a variable missing from varvalue, give supplies its value, and the
 * loop in eval_postfix alternates the two until the text ends or a step fails. The unread rest of
 * the text is the only position kept between calls. A failed step leaves the result empty, which
 * callers see as no value.
 */
#include "engine/formula/formula_eval.h"

#include <cmath>

#include "engine/formula/internal/formula_stacks.h"
#include "engine/formula/postfix.h"

namespace vur {

namespace {

// False, with the reason told when someone listens.
bool fail(EvaluationFault* fault, EvaluationFault::Kind kind, std::string name) {
  if (fault) *fault = EvaluationFault{kind, std::move(name)};
  return false;
}

// Keeps infinities and NaN off the stack, so operators here push finite results only. It tells no
// fault itself; the caller knows which one fits.
bool push_finite(ConsultationTables& store, double value) {
  if (!std::isfinite(value)) return false;
  push(store.stackvalue, StackValue{value});
  return true;
}

std::optional<double> pop_value(ConsultationTables& store) {
  if (auto top = pop(store.stackvalue)) return top->value;
  return std::nullopt;
}

// A value given for a variable: recorded and pushed, or the failure of the formula.
bool use_given_value(ConsultationTables& store, std::string_view name, std::optional<double> value,
                     EvaluationFault* fault) {
  // An answer too large for a double is no more usable than one that is not a number.
  if (!value || !std::isfinite(*value))
    return fail(fault, EvaluationFault::Kind::variable_without_number, std::string(name));
  // Recorded before the formula goes on, so a second use of the same variable finds it in varvalue
  // and is not asked again.
  store.varvalue.add_last(VarValue{std::string(name), *value});
  return push_finite(store, *value);
}

bool apply_binary(ConsultationTables& store, char op, EvaluationFault* fault) {
  const std::string sign(1, op);
  // The right operand was pushed last and comes off first: "8 2 -" pops 2, then 8, and pushes 6.
  const auto r = pop_value(store);
  if (!r) return fail(fault, EvaluationFault::Kind::missing_operand, sign);
  const auto l = pop_value(store);
  if (!l) return fail(fault, EvaluationFault::Kind::missing_operand, sign);
  double result = 0;
  switch (op) {
    case '+':
      result = *l + *r;
      break;
    case '-':
      result = *l - *r;
      break;
    case '*':
      result = *l * *r;
      break;
    default:
      if (*r == 0) return fail(fault, EvaluationFault::Kind::division_by_zero, sign);
      result = *l / *r;
  }
  return push_finite(store, result) || fail(fault, EvaluationFault::Kind::out_of_range, sign);
}

// An operator or a number.
bool apply_operation(ConsultationTables& store, const FormulaToken& token, EvaluationFault* fault) {
  if (token.kind == TokenKind::num) return push_finite(store, token.value);
  const std::string& op = token.name;
  if (op == "+" || op == "-" || op == "*" || op == "/") return apply_binary(store, op[0], fault);
  if (op == "~") {
    const auto x = pop_value(store);
    if (!x) return fail(fault, EvaluationFault::Kind::missing_operand, op);
    // Subtracting from 0.0 instead of negating keeps zero positive: ~0 gives 0.0, not -0.0.
    return push_finite(store, 0.0 - *x);
  }
  return fail(fault, EvaluationFault::Kind::unknown_sign, op);
}

}  // namespace

bool PostfixRun::run(ConsultationIo& io, ConsultationTables& state, EvaluationFault* fault) {
  while (!done_) {
    auto read = read_formula_token(rest_);
    if (!read) {
      finish(state, fault);
      break;
    }
    const FormulaToken& token = read->token;
    if (token.kind == TokenKind::var) {
      if (const auto recorded = stored_value(state, token.name)) {
        io.reused_value_notice(token.name);
        rest_ = read->rest;
        // A recorded value is finite: only finite values are recorded.
        push_finite(state, *recorded);
        continue;
      }
      // Taken past the variable when its value comes.
      asked_ = token.name;
      // rest_ still begins with the variable here, so calling run again without give would stop at
      // the same name.
      return true;
    }
    rest_ = read->rest;
    if (!apply_operation(state, token, fault)) done_ = true;
  }
  return false;
}

void PostfixRun::give(ConsultationTables& state, std::optional<double> value,
                      EvaluationFault* fault) {
  // Skips the variable that run left unread; without this the next run would meet it again and
  // push its value twice.
  if (auto read = read_formula_token(rest_)) rest_ = read->rest;
  if (!use_given_value(state, asked_, value, fault)) done_ = true;
  asked_.clear();
}

void PostfixRun::finish(ConsultationTables& state, EvaluationFault* fault) {
  done_ = true;
  result_ = pop_value(state);
  if (!result_) fail(fault, EvaluationFault::Kind::no_result, "");
}

std::optional<double> formula_value(ConsultationIo& io, ConsultationTables& store,
                                    std::string_view text, EvaluationFault* fault) {
  // The unary minus must be marked before the conversion, which sees "-" as binary: "2*-3" becomes
  // "2*~3", then "2 3 ~ * ", and gives -6.
  return eval_postfix(io, store, to_postfix(store, mark_unary_minus(text)), fault);
}

std::optional<double> eval_postfix(ConsultationIo& io, ConsultationTables& store,
                                   std::string_view postfix, EvaluationFault* fault) {
  PostfixRun run(postfix);
  while (run.run(io, store, fault)) run.give(store, io.variable_value(run.asked_for()), fault);
  return run.result();
}

std::optional<double> stored_value(const ConsultationTables& store, std::string_view name) {
  if (const VarValue* record = store.varvalue.find(name)) return record->value;
  return std::nullopt;
}

// Unlike give, this only records the value and pushes nothing on the stack.
std::optional<double> ask_variable_value(ConsultationIo& io, ConsultationTables& store,
                                         std::string_view name) {
  const auto value = io.variable_value(name);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  store.varvalue.add_last(VarValue{std::string(name), *value});
  return value;
}

}  // namespace vur
