// Certainty-factor arithmetic: the value one rule contributes to its conclusion, and the folding
// of a node's values into one certainty.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/kb/records.h"
#include "engine/kb/rule_terms.h"

namespace vur {

// +1.0 for "pos", -1.0 for "neg", none for any other polarity.
std::optional<double> polarity_sign(const std::string& polarity);
inline std::optional<double> polarity_sign(Polarity polarity);

// 1.0 for a reversible rule ("д", "r") whatever x is; for a non-reversible one ("н", "n") 1.0 when
// x >= 0 and 0.0 below; none for an unknown flag.
std::optional<double> reversibility_factor(const std::string& flag, double x);
inline std::optional<double> reversibility_factor(Reversibility flag, double x);

// The smaller of the two signed premise values, each first rounded as floor(x + 0.5).
inline double premise_conjunction(double a, double b);

// The pairwise combination; a zero denominator of the opposite-sign case gives 0.
double combine_two_certainties(double x, double y);
// Strictly left to right, the running result always the left operand; none for no values.
std::optional<double> combine_certainties(const std::vector<double>& values);

// A value limited to [-1, 1]; values inside the range are untouched.
inline double limit_certainty(double x);

// Rule values, limited to [-1, 1]; none when a polarity or the flag is unknown, or when the
// value is not a number (a rule certainty of NaN, or an infinite one times 0).
// v: the certainty of premise 1 of a simple rule.
std::optional<double> simple_rule_value(const Rule& rule, double v);
// v1, v2: the certainties of the two premises of an AND or OR rule (both compute the minimum).
std::optional<double> two_premise_rule_value(const Rule& rule, double v1, double v2);
// r: 1.0 when the relation holds, -1.0 when it does not.
std::optional<double> relational_rule_value(const Rule& rule, double r);
// The same from the rule's terms read once.
inline std::optional<double> simple_rule_value(const RuleTerms& rule, double v);
inline std::optional<double> two_premise_rule_value(const RuleTerms& rule, double v1, double v2);
std::optional<double> relational_rule_value(const RuleTerms& rule, double r);

// Defined here: the chaining uses them for every rule it evaluates.

// A rule certainty read as "NaN" or "INF" can make the product no number at all; such a rule
// has no value rather than one that would spoil every combination it enters.
namespace detail {
inline std::optional<double> rule_value(double product) {
  if (std::isnan(product)) return std::nullopt;
  return std::clamp(product, -1.0, 1.0);
}
}  // namespace detail

inline std::optional<double> polarity_sign(Polarity polarity) {
  switch (polarity) {
    case Polarity::positive:
      return 1.0;
    case Polarity::negative:
      return -1.0;
    case Polarity::unknown:
      break;
  }
  return std::nullopt;
}

inline std::optional<double> reversibility_factor(Reversibility flag, double x) {
  switch (flag) {
    case Reversibility::reversible:
      return 1.0;
    case Reversibility::irreversible:
      return x >= 0.0 ? 1.0 : 0.0;
    case Reversibility::unknown:
      break;
  }
  return std::nullopt;
}

inline double premise_conjunction(double a, double b) {
  return std::min(std::floor(a + 0.5), std::floor(b + 0.5));
}

inline double limit_certainty(double x) {
  return std::clamp(x, -1.0, 1.0);
}

inline std::optional<double> simple_rule_value(const RuleTerms& rule, double v) {
  auto sign = polarity_sign(rule.polarity1);
  auto factor = reversibility_factor(rule.reversibility, v);
  if (!sign || !factor) return std::nullopt;
  return detail::rule_value(*sign * rule.certainty * v * *factor);
}

inline std::optional<double> two_premise_rule_value(const RuleTerms& rule, double v1, double v2) {
  auto sign1 = polarity_sign(rule.polarity1);
  auto sign2 = polarity_sign(rule.polarity2);
  if (!sign1 || !sign2) return std::nullopt;
  const double m = premise_conjunction(*sign1 * v1, *sign2 * v2);
  auto factor = reversibility_factor(rule.reversibility, m);
  if (!factor) return std::nullopt;
  return detail::rule_value(m * rule.certainty * *factor);
}

}  // namespace vur
