#include "engine/formula/relation.h"

#include <cmath>

#include "engine/formula/formula_eval.h"
#include "engine/formula/formula_tokens.h"
#include "engine/formula/postfix.h"

namespace vur {

namespace {

constexpr double kEqualityTolerance = 1e-6;

bool is_relational(std::string_view token) {
  return token == "<" || token == "=" || token == ">";
}

}  // namespace

std::optional<double> relation_value(ConsultationIo& io, FactStore& store, std::string_view text,
                                     RelationFault* fault) {
  return relation_value(io, store, store, text, fault);
}

std::optional<double> relation_value(ConsultationIo& io, const RuleTables& rules,
                                     ConsultationTables& state, std::string_view text,
                                     RelationFault* fault) {
  RelationRun run(rules, state, text);
  while (run.run(io, state)) run.give(state, io.variable_value(run.asked_for()));
  if (!run.holds() && fault) *fault = run.fault();
  return run.holds();
}

RelationRun::RelationRun(const RuleTables& rules, ConsultationTables& state, std::string_view text)
    : rules_(rules) {
  SplitRelation parts = split_relation(squeeze_blanks(text));
  fault_.no_operator = parts.op.empty();
  op_ = std::move(parts.op);
  right_ = std::move(parts.right);
  postfix_ = to_postfix(state, mark_unary_minus(expand_definitions(rules, parts.left)));
  side_ = PostfixRun(postfix_);
}

bool RelationRun::run(ConsultationIo& io, ConsultationTables& state) {
  for (;;) {
    if (side_.run(io, state, &fault_.formula)) return true;
    if (!side_.result()) return false;
    if (fault_.right_side) {
      holds_ = compare_values(op_, left_value_, *side_.result());
      return false;
    }
    // The left side's value is in; the right side is converted only now, as its questions follow.
    left_value_ = *side_.result();
    fault_.right_side = true;
    postfix_ = to_postfix(state, mark_unary_minus(expand_definitions(rules_, right_)));
    side_ = PostfixRun(postfix_);
  }
}

std::string squeeze_blanks(std::string_view text) {
  std::string out;
  std::string_view rest = text;
  while (auto front = front_token(rest)) {
    out += front->token;
    rest = front->rest;
  }
  return out;
}

SplitRelation split_relation(std::string_view text) {
  SplitRelation parts;
  std::string_view rest = text;
  while (auto front = front_token(rest)) {
    if (is_relational(front->token)) break;
    parts.left += front->token;
    rest = front->rest;
  }
  while (auto front = front_token(rest)) {
    if (!is_relational(front->token)) break;
    parts.op += front->token;
    rest = front->rest;
  }
  parts.right = std::string(rest);
  return parts;
}

std::string expand_definitions(const RuleTables& store, std::string_view side) {
  std::string out;
  std::string_view rest = side;
  while (auto front = front_token(rest)) {
    if (const Define* d = store.define.find(std::string(front->token))) {
      out += '(';
      out += d->expression;
      out += ')';
    } else {
      out += front->token;
    }
    rest = front->rest;
  }
  return out;
}

std::optional<std::string> definition_text(const RuleTables& store, std::string_view name) {
  if (const Define* d = store.define.find(name)) return d->expression.str();
  return std::nullopt;
}

double compare_values(std::string_view op, double left, double right) {
  bool holds = false;
  if (op == "=")
    holds = std::fabs(left - right) < kEqualityTolerance;
  else if (op == ">")
    holds = left > right;
  else if (op == "<")
    holds = left < right;
  else if (op == ">=")
    holds = left >= right;
  else if (op == "<=")
    holds = left <= right;
  return holds ? 1.0 : -1.0;
}

}  // namespace vur
