#include "engine/formula/relation.h"

#include <cmath>

#include "engine/formula/formula_eval.h"
#include "engine/formula/formula_tokens.h"

namespace vur {

namespace {

constexpr double kEqualityTolerance = 1e-6;

bool is_relational(std::string_view token) {
  return token == "<" || token == "=" || token == ">";
}

}  // namespace

std::optional<double> relation_value(ConsultationIo& io, FactStore& store, std::string_view text,
                                     RelationFault* fault) {
  const SplitRelation parts = split_relation(squeeze_blanks(text));
  RelationFault found;
  found.no_operator = parts.op.empty();
  const auto left = formula_value(io, store, expand_definitions(store, parts.left), &found.formula);
  std::optional<double> right;
  if (left) {
    found.right_side = true;
    right = formula_value(io, store, expand_definitions(store, parts.right), &found.formula);
  }
  if (!right) {
    if (fault) *fault = std::move(found);
    return std::nullopt;
  }
  return compare_values(parts.op, *left, *right);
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

std::string expand_definitions(const FactStore& store, std::string_view side) {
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

std::optional<std::string> definition_text(const FactStore& store, std::string_view name) {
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
