/*
 * Folds a node's values into one certainty and adapts the header's inline arithmetic to callers
 * that hold texts or whole Rule records, which are first turned into enums or RuleTerms.
 */
#include "engine/infer/certainty_math.h"

#include <algorithm>
#include <cmath>

namespace vur {

std::optional<double> polarity_sign(const std::string& polarity) {
  return polarity_sign(polarity_of(polarity));
}

std::optional<double> reversibility_factor(const std::string& flag, double x) {
  return reversibility_factor(reversibility_of(flag), x);
}

double combine_two_certainties(double x, double y) {
  if (x == -1.0 && y == 1.0) return 0.0;
  if (x == 1.0 && y == -1.0) return 0.0;
  // Agreeing values reinforce each other without passing 1: 0.6 and 0.5 give 1.1 - 0.3 = 0.8.
  if (x >= 0 && y >= 0) return x + y - x * y;
  if (x < 0 && y < 0) return x + y + x * y;
  // Opposite signs: 0.8 and -0.5 give 0.3 / 0.5 = 0.6.
  const double denominator = 1 - std::min(std::fabs(x), std::fabs(y));
  if (denominator == 0) return 0.0;
  return (x + y) / denominator;
}

// The order matters: 1, -1, 0.5 gives 0.5, but 1, 0.5, -1 gives 0.
std::optional<double> combine_certainties(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  double result = values.front();
  for (std::size_t i = 1; i < values.size(); ++i)
    result = combine_two_certainties(result, values[i]);
  return result;
}

std::optional<double> simple_rule_value(const Rule& rule, double v) {
  return simple_rule_value(rule_terms(rule), v);
}

std::optional<double> two_premise_rule_value(const Rule& rule, double v1, double v2) {
  return two_premise_rule_value(rule_terms(rule), v1, v2);
}

std::optional<double> relational_rule_value(const Rule& rule, double r) {
  return relational_rule_value(rule_terms(rule), r);
}

}  // namespace vur
