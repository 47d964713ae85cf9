#include "engine/formula/formula_eval.h"

#include <cmath>

#include "engine/formula/formula_stacks.h"
#include "engine/formula/postfix.h"

namespace vur {

namespace {

// False, with the reason told when someone listens.
bool fail(EvaluationFault* fault, EvaluationFault::Kind kind, std::string name) {
  if (fault) *fault = EvaluationFault{kind, std::move(name)};
  return false;
}

bool push_finite(FactStore& store, double value) {
  if (!std::isfinite(value)) return false;
  push(store.stackvalue, StackValue{value});
  return true;
}

std::optional<double> pop_value(FactStore& store) {
  if (auto top = pop(store.stackvalue)) return top->value;
  return std::nullopt;
}

std::optional<double> variable_value(ConsultationIo& io, FactStore& store,
                                     std::string_view name) {
  if (const auto recorded = stored_value(store, name)) {
    io.reused_value_notice(name);
    return recorded;
  }
  return ask_variable_value(io, store, name);
}

bool apply_binary(FactStore& store, char op, EvaluationFault* fault) {
  const std::string sign(1, op);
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

}  // namespace

std::optional<double> formula_value(ConsultationIo& io, FactStore& store, std::string_view text,
                                    EvaluationFault* fault) {
  return eval_postfix(io, store, to_postfix(store, mark_unary_minus(text)), fault);
}

std::optional<double> eval_postfix(ConsultationIo& io, FactStore& store, std::string_view postfix,
                                   EvaluationFault* fault) {
  std::string_view rest = postfix;
  while (auto read = read_formula_token(rest)) {
    if (!apply_token(io, store, read->token, fault)) return std::nullopt;
    rest = read->rest;
  }
  auto result = pop_value(store);
  if (!result) fail(fault, EvaluationFault::Kind::no_result, "");
  return result;
}

bool apply_token(ConsultationIo& io, FactStore& store, const FormulaToken& token,
                 EvaluationFault* fault) {
  switch (token.kind) {
    case TokenKind::var: {
      const auto value = variable_value(io, store, token.name);
      if (!value) return fail(fault, EvaluationFault::Kind::variable_without_number, token.name);
      // A recorded value is finite: ask_variable_value keeps no other.
      return push_finite(store, *value);
    }
    case TokenKind::num:
      return push_finite(store, token.value);
    case TokenKind::op:
      break;
  }
  const std::string& op = token.name;
  if (op == "+" || op == "-" || op == "*" || op == "/") return apply_binary(store, op[0], fault);
  if (op == "~") {
    const auto x = pop_value(store);
    if (!x) return fail(fault, EvaluationFault::Kind::missing_operand, op);
    return push_finite(store, 0.0 - *x);
  }
  return fail(fault, EvaluationFault::Kind::unknown_sign, op);
}

std::optional<double> stored_value(const FactStore& store, std::string_view name) {
  if (const VarValue* record = store.varvalue.find(name)) return record->value;
  return std::nullopt;
}

std::optional<double> ask_variable_value(ConsultationIo& io, FactStore& store,
                                         std::string_view name) {
  const auto value = io.variable_value(name);
  // An answer too large for a double is no more usable than one that is not a number.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  store.varvalue.add_last(VarValue{std::string(name), *value});
  return value;
}

}  // namespace vur
