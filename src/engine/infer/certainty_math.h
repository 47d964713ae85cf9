// Certainty-factor arithmetic: the value one rule contributes to its conclusion, and the folding
// of a node's values into one certainty.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/kb/records.h"
#include "engine/kb/rule_terms.h"

namespace vur {

// +1.0 for "pos", -1.0 for "neg", none for any other polarity.
std::optional<double> polarity_sign(const std::string& polarity);
std::optional<double> polarity_sign(Polarity polarity);

// 1.0 for a reversible rule ("д", "r") whatever x is; for a non-reversible one ("н", "n") 1.0 when
// x >= 0 and 0.0 below; none for an unknown flag.
std::optional<double> reversibility_factor(const std::string& flag, double x);
std::optional<double> reversibility_factor(Reversibility flag, double x);

// The smaller of the two signed premise values, each first rounded as floor(x + 0.5).
double premise_conjunction(double a, double b);

// The pairwise combination; a zero denominator of the opposite-sign case gives 0.
double combine_two_certainties(double x, double y);
// Strictly left to right, the running result always the left operand; none for no values.
std::optional<double> combine_certainties(const std::vector<double>& values);

// A value limited to [-1, 1]; values inside the range are untouched.
double limit_certainty(double x);

// Rule values, limited to [-1, 1]; none when a polarity or the flag is unknown, or when the
// value is not a number (a rule certainty of NaN, or an infinite one times 0).
// v: the certainty of premise 1 of a simple rule.
std::optional<double> simple_rule_value(const Rule& rule, double v);
// v1, v2: the certainties of the two premises of an AND or OR rule (both compute the minimum).
std::optional<double> two_premise_rule_value(const Rule& rule, double v1, double v2);
// r: 1.0 when the relation holds, -1.0 when it does not.
std::optional<double> relational_rule_value(const Rule& rule, double r);
// The same from the rule's terms read once.
std::optional<double> simple_rule_value(const RuleTerms& rule, double v);
std::optional<double> two_premise_rule_value(const RuleTerms& rule, double v1, double v2);
std::optional<double> relational_rule_value(const RuleTerms& rule, double r);

}  // namespace vur
