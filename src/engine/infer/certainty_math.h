// Certainty-factor arithmetic: the value one rule contributes to its conclusion, step by step for
// explanations, and the folding of a node's values into one certainty.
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

// How a rule's value comes about, for explanations that show each step: the rule value functions
// below give exactly the value of these steps.
struct RuleValueSteps {
  enum class Outcome {
    value,
    unknown_polarity1,
    unknown_polarity2,
    unknown_reversibility,
    not_a_number,  // the product is no number (a rule certainty of NaN, or an infinite one times 0)
  };
  Outcome outcome = Outcome::value;
  // Premise 1's value (of a relational rule: the relation's, 1 or -1) with its polarity's sign;
  // the value as it is where the sign is unknown.
  double signed1 = 0;
  // AND and OR rules: the same for premise 2, both signed values rounded as floor(x + 0.5), and
  // the smaller rounded one.
  double signed2 = 0;
  double rounded1 = 0;
  double rounded2 = 0;
  double conjunction = 0;
  // Once the polarities and the flag are known: the reversibility factor (1 or 0) and the
  // product before it is limited to [-1, 1].
  double factor = 0;
  double product = 0;
  // The product limited; none unless outcome is value.
  std::optional<double> value;
};

// The steps of the rule values below, from the rule's terms read once.
inline RuleValueSteps simple_rule_steps(const RuleTerms& rule, double v);
inline RuleValueSteps two_premise_rule_steps(const RuleTerms& rule, double v1, double v2);
inline RuleValueSteps relational_rule_steps(const RuleTerms& rule, double r);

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
inline std::optional<double> relational_rule_value(const RuleTerms& rule, double r);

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

namespace detail {
inline void set_product(RuleValueSteps& steps, double product) {
  steps.product = product;
  steps.value = rule_value(product);
  if (!steps.value) steps.outcome = RuleValueSteps::Outcome::not_a_number;
}
}  // namespace detail

inline RuleValueSteps simple_rule_steps(const RuleTerms& rule, double v) {
  using Outcome = RuleValueSteps::Outcome;
  RuleValueSteps steps;
  const auto sign = polarity_sign(rule.polarity1);
  steps.signed1 = sign ? *sign * v : v;
  if (!sign) {
    steps.outcome = Outcome::unknown_polarity1;
    return steps;
  }
  // The flag looks at the premise's own value, not at the signed one.
  const auto factor = reversibility_factor(rule.reversibility, v);
  if (!factor) {
    steps.outcome = Outcome::unknown_reversibility;
    return steps;
  }
  steps.factor = *factor;
  detail::set_product(steps, *sign * rule.certainty * v * *factor);
  return steps;
}

inline RuleValueSteps two_premise_rule_steps(const RuleTerms& rule, double v1, double v2) {
  using Outcome = RuleValueSteps::Outcome;
  RuleValueSteps steps;
  const auto sign1 = polarity_sign(rule.polarity1);
  const auto sign2 = polarity_sign(rule.polarity2);
  steps.signed1 = sign1 ? *sign1 * v1 : v1;
  steps.signed2 = sign2 ? *sign2 * v2 : v2;
  steps.rounded1 = std::floor(steps.signed1 + 0.5);
  steps.rounded2 = std::floor(steps.signed2 + 0.5);
  steps.conjunction = premise_conjunction(steps.signed1, steps.signed2);
  if (!sign1) {
    steps.outcome = Outcome::unknown_polarity1;
    return steps;
  }
  if (!sign2) {
    steps.outcome = Outcome::unknown_polarity2;
    return steps;
  }
  const auto factor = reversibility_factor(rule.reversibility, steps.conjunction);
  if (!factor) {
    steps.outcome = Outcome::unknown_reversibility;
    return steps;
  }
  steps.factor = *factor;
  detail::set_product(steps, steps.conjunction * rule.certainty * *factor);
  return steps;
}

inline RuleValueSteps relational_rule_steps(const RuleTerms& rule, double r) {
  using Outcome = RuleValueSteps::Outcome;
  RuleValueSteps steps;
  const auto sign = polarity_sign(rule.polarity1);
  steps.signed1 = sign ? r * *sign : r;
  if (!sign) {
    steps.outcome = Outcome::unknown_polarity1;
    return steps;
  }
  const auto factor = reversibility_factor(rule.reversibility, steps.signed1);
  if (!factor) {
    steps.outcome = Outcome::unknown_reversibility;
    return steps;
  }
  steps.factor = *factor;
  detail::set_product(steps, steps.signed1 * rule.certainty * *factor);
  return steps;
}

inline std::optional<double> simple_rule_value(const RuleTerms& rule, double v) {
  return simple_rule_steps(rule, v).value;
}

inline std::optional<double> two_premise_rule_value(const RuleTerms& rule, double v1, double v2) {
  return two_premise_rule_steps(rule, v1, v2).value;
}

inline std::optional<double> relational_rule_value(const RuleTerms& rule, double r) {
  return relational_rule_steps(rule, r).value;
}

}  // namespace vur
