#include "engine/infer/certainty_math.h"

#include <algorithm>
#include <cmath>

namespace vur {

std::optional<double> polarity_sign(const std::string& polarity) {
  return polarity_sign(polarity_of(polarity));
}

std::optional<double> polarity_sign(Polarity polarity) {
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

std::optional<double> reversibility_factor(const std::string& flag, double x) {
  return reversibility_factor(reversibility_of(flag), x);
}

std::optional<double> reversibility_factor(Reversibility flag, double x) {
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

double premise_conjunction(double a, double b) {
  return std::min(std::floor(a + 0.5), std::floor(b + 0.5));
}

double combine_two_certainties(double x, double y) {
  if (x == -1.0 && y == 1.0) return 0.0;
  if (x == 1.0 && y == -1.0) return 0.0;
  if (x >= 0 && y >= 0) return x + y - x * y;
  if (x < 0 && y < 0) return x + y + x * y;
  const double denominator = 1 - std::min(std::fabs(x), std::fabs(y));
  if (denominator == 0) return 0.0;
  return (x + y) / denominator;
}

std::optional<double> combine_certainties(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  double result = values.front();
  for (std::size_t i = 1; i < values.size(); ++i)
    result = combine_two_certainties(result, values[i]);
  return result;
}

double limit_certainty(double x) {
  return std::clamp(x, -1.0, 1.0);
}

namespace {

// A rule certainty read as "NaN" or "INF" can make the product no number at all; such a rule
// has no value rather than one that would spoil every combination it enters.
std::optional<double> rule_value(double product) {
  if (std::isnan(product)) return std::nullopt;
  return limit_certainty(product);
}

}  // namespace

std::optional<double> simple_rule_value(const Rule& rule, double v) {
  return simple_rule_value(rule_terms(rule), v);
}

std::optional<double> two_premise_rule_value(const Rule& rule, double v1, double v2) {
  return two_premise_rule_value(rule_terms(rule), v1, v2);
}

std::optional<double> relational_rule_value(const Rule& rule, double r) {
  return relational_rule_value(rule_terms(rule), r);
}

std::optional<double> simple_rule_value(const RuleTerms& rule, double v) {
  auto sign = polarity_sign(rule.polarity1);
  auto factor = reversibility_factor(rule.reversibility, v);
  if (!sign || !factor) return std::nullopt;
  return rule_value(*sign * rule.certainty * v * *factor);
}

std::optional<double> two_premise_rule_value(const RuleTerms& rule, double v1, double v2) {
  auto sign1 = polarity_sign(rule.polarity1);
  auto sign2 = polarity_sign(rule.polarity2);
  if (!sign1 || !sign2) return std::nullopt;
  const double m = premise_conjunction(*sign1 * v1, *sign2 * v2);
  auto factor = reversibility_factor(rule.reversibility, m);
  if (!factor) return std::nullopt;
  return rule_value(m * rule.certainty * *factor);
}

std::optional<double> relational_rule_value(const RuleTerms& rule, double r) {
  auto sign = polarity_sign(rule.polarity1);
  if (!sign) return std::nullopt;
  const double t = r * *sign;
  auto factor = reversibility_factor(rule.reversibility, t);
  if (!factor) return std::nullopt;
  return rule_value(t * rule.certainty * *factor);
}

}  // namespace vur
