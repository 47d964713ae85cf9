/*
 * Checks the arithmetic that turns premise certainties into a rule value and several values into
 * one. A rule value is built in steps: the polarity gives the premise a sign, the reversibility
 * flag gives a factor of 1 or 0, and the product with the rule's certainty is limited to [-1, 1].
 * An unknown polarity or flag, or a product that is not a number, ends in an empty optional
 * instead of a value. Tables of cases cover the final values, the intermediate steps and the
 * helpers, and the last tests cover combining.
 */
#include "engine/infer/certainty_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/files.h"

namespace vur {
namespace {

Rule make_rule(const std::string& kind, const std::string& flag, const std::string& polarity1,
               const std::string& polarity2, double certainty) {
  return Rule{kind, test::cp(flag), "H", polarity1, "A", polarity2, "B", certainty};
}

struct SimpleCase {
  const char* flag;
  const char* polarity;
  double rule_cf;
  double premise;
  double value;
};

TEST(RuleValue, SimpleRule) {
  // The value is certainty times signed premise times factor. With "r", "neg", 0.8 and -0.5 the
  // sign turns the premise into 0.5 and the value is 0.4. With "н" and the same numbers the factor
  // comes from the unsigned -0.5, so it is 0 and so is the value.
  const SimpleCase cases[] = {
      {"r", "pos", 0.8, 0.5, 0.4},
      {"д", "neg", 0.8, 0.5, -0.4},
      {"n", "pos", 0.8, -0.5, 0.0},  // a non-reversible rule passes on only evidence for its
                                     // premise
      {"н", "neg", 0.8, 0.5, -0.4},  // the factor is taken from the premise before the sign
      {"н", "neg", 0.8, -0.5, 0.0},
      {"r", "neg", 0.8, -0.5, 0.4},
      {"r", "pos", 1.5, 1.0, 1.0},  // limited to [-1, 1]
      {"r", "pos", 1.5, -1.0, -1.0},
      {"r", "pos", 0.9, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.flag) + " " + c.polarity + " " + std::to_string(c.premise));
    auto v = simple_rule_value(make_rule("s", c.flag, c.polarity, "empty", c.rule_cf), c.premise);
    // An assertion, not an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(v.has_value());
    EXPECT_DOUBLE_EQ(*v, c.value);
  }
}

struct TwoPremiseCase {
  const char* flag;
  const char* polarity1;
  const char* polarity2;
  double rule_cf;
  double v1, v2;
  double value;
};

TEST(RuleValue, AndAndOrRulesBothTakeTheRoundedMinimum) {
  // Both premises are signed, then rounded to -1, 0 or 1, and the smaller counts. For "pos" 0.6
  // and "neg" -0.7 the signed premises are 0.6 and 0.7, both round to 1, and the value is 0.8.
  // Here the factor comes from the rounded minimum, after the signs, unlike in a simple rule.
  const TwoPremiseCase cases[] = {
      {"n", "neg", "neg", 0.8, 0.5, 0.5, 0.0},  // -0.5 rounds to 0: the factor is 1, the value 0
      {"r", "pos", "pos", 1.0, 0.3, 0.9, 0.0},
      {"r", "pos", "pos", 1.0, 0.6, 0.9, 1.0},
      {"r", "pos", "neg", 0.8, 0.6, -0.7, 0.8},
      {"r", "pos", "pos", 0.8, 0.9, -0.6, -0.8},  // -0.6 rounds to -1
      {"n", "pos", "pos", 0.8, 0.9, -0.6, 0.0},
      {"r", "pos", "pos", 0.8, 0.49, 1.0, 0.0},
      {"r", "pos", "pos", 0.8, 0.5, 1.0, 0.8},
  };
  for (const auto& c : cases) {
    // The same table serves both kinds: an OR of 0.3 and 0.9 gives 0 just as the AND does, where a
    // maximum would give 1.
    for (const char* kind : {"a", "o"}) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(c.v1) + " " + std::to_string(c.v2));
      auto v = two_premise_rule_value(make_rule(kind, c.flag, c.polarity1, c.polarity2, c.rule_cf),
                                      c.v1, c.v2);
      ASSERT_TRUE(v.has_value());
      EXPECT_DOUBLE_EQ(*v, c.value);
    }
  }
}

TEST(RuleValue, RelationalRuleThatDoesNotHold) {
  // -1.0 from the relation: -CF when reversible, 0 when not; negated, +CF for both.
  EXPECT_EQ(relational_rule_value(make_rule("f", "r", "pos", "empty", 0.7), -1.0), -0.7);
  EXPECT_EQ(relational_rule_value(make_rule("f", "n", "pos", "empty", 0.7), -1.0), 0.0);
  EXPECT_EQ(relational_rule_value(make_rule("f", "r", "neg", "empty", 0.7), -1.0), 0.7);
  // The factor is taken after the sign here: -1 negated is 1, so even a non-reversible flag lets
  // 0.7 through. A simple rule with this flag, "neg" and a negative premise gives 0.
  EXPECT_EQ(relational_rule_value(make_rule("f", "н", "neg", "empty", 0.7), -1.0), 0.7);
  EXPECT_EQ(relational_rule_value(make_rule("f", "n", "pos", "empty", 0.7), 1.0), 0.7);
}

TEST(RuleValue, UnknownPolarityOrFlagGivesNoValue) {
  // Polarities and flags are matched exactly, so a capital letter is enough to make them unknown.
  EXPECT_FALSE(simple_rule_value(make_rule("s", "r", "POS", "empty", 0.8), 0.5));
  EXPECT_FALSE(simple_rule_value(make_rule("s", "x", "pos", "empty", 0.8), 0.5));
  EXPECT_FALSE(simple_rule_value(make_rule("s", "Д", "pos", "empty", 0.8), 0.5));
  // The second polarity of a two-premise rule must be a real one; "empty" is accepted there just
  // for rules with one premise.
  EXPECT_FALSE(two_premise_rule_value(make_rule("a", "r", "pos", "empty", 0.8), 0.5, 0.5));
  EXPECT_FALSE(two_premise_rule_value(make_rule("o", "", "pos", "pos", 0.8), 0.5, 0.5));
  EXPECT_FALSE(relational_rule_value(make_rule("f", "r", "empty", "empty", 0.8), 1.0));
}

// A rule file may hold "NaN" or "INF" as a rule's certainty. A rule value that is not a number
// would spread into every combination it takes part in, so such a rule has no value; an infinite
// certainty on a non-zero premise is limited like any other.
TEST(RuleValue, AValueThatIsNotANumberGivesNoValue) {
  const double nan = std::nan("");
  const double inf = INFINITY;
  EXPECT_FALSE(simple_rule_value(make_rule("s", "r", "pos", "empty", nan), 0.5));
  EXPECT_FALSE(simple_rule_value(make_rule("s", "r", "pos", "empty", inf), 0.0));  // inf * 0
  EXPECT_FALSE(two_premise_rule_value(make_rule("a", "r", "pos", "pos", nan), 1.0, 1.0));
  // The smaller premise 0.2 rounds to 0, and 0 times an infinity is not a number, though neither
  // premise is zero itself.
  EXPECT_FALSE(two_premise_rule_value(make_rule("o", "n", "pos", "pos", -inf), 0.2, 0.9));
  EXPECT_FALSE(relational_rule_value(make_rule("f", "r", "neg", "empty", nan), 1.0));
  EXPECT_EQ(simple_rule_value(make_rule("s", "r", "pos", "empty", inf), 0.5), 1.0);
  EXPECT_EQ(relational_rule_value(make_rule("f", "r", "pos", "empty", -inf), 1.0), -1.0);
}

// The steps an explanation shows: where the value ends (which term is unknown, a product that is
// no number) and the intermediate values on the way to it.
TEST(RuleValueSteps, EndWhereTheValueEndsAndShowTheProductBeforeTheLimit) {
  using Outcome = RuleValueSteps::Outcome;
  const double inf = INFINITY;
  // The expected numbers of a calculation that ends early: steps that were not reached stay at 0,
  // while those before the end keep their numbers.
  struct Case {
    const char* what;
    RuleValueSteps steps;
    Outcome outcome;
    double signed1, signed2, conjunction, factor, product;
  };
  const auto terms = [](const char* kind, const char* flag, const char* p1, const char* p2,
                        double certainty) {
    return rule_terms(make_rule(kind, flag, p1, p2, certainty));
  };
  // An unknown polarity leaves its premise as it was given, so "POS" with the premise 1 still
  // shows signed1 as 1. An unknown second polarity even shows a conjunction of 1, but the factor
  // is not reached and stays 0.
  const Case cases[] = {
      {"the flag looks at the premise before the sign",
       simple_rule_steps(terms("s", "н", "neg", "empty", 0.8), 0.5), Outcome::value, -0.5, 0, 0, 1,
       -0.4},
      {"a product above 1", simple_rule_steps(terms("s", "r", "pos", "empty", 1.5), 0.8),
       Outcome::value, 0.8, 0, 0, 1, 1.5 * 0.8},
      {"signed premises rounded, the smaller taken",
       two_premise_rule_steps(terms("o", "д", "pos", "neg", 1), 0.3, -0.7), Outcome::value, 0.3,
       0.7, 0, 1, 0},
      {"a non-reversible cut", two_premise_rule_steps(terms("a", "n", "pos", "pos", 0.5), -1, -1),
       Outcome::value, -1, -1, -1, 0, -0.0},
      {"the second polarity unknown",
       two_premise_rule_steps(terms("a", "r", "pos", "maybe", 0.5), 1, 1),
       Outcome::unknown_polarity2, 1, 1, 1, 0, 0},
      {"the first polarity unknown before the flag",
       simple_rule_steps(terms("s", "x", "POS", "empty", 0.5), 1), Outcome::unknown_polarity1, 1, 0,
       0, 0, 0},
      {"an unknown flag", relational_rule_steps(terms("f", "x", "pos", "empty", 0.5), 1),
       Outcome::unknown_reversibility, 1, 0, 0, 0, 0},
      {"a negated relation that does not hold",
       relational_rule_steps(terms("f", "n", "neg", "empty", 3), -1), Outcome::value, 1, 0, 0, 1,
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.steps.outcome, c.outcome);
    EXPECT_EQ(c.steps.signed1, c.signed1);
    EXPECT_EQ(c.steps.signed2, c.signed2);
    EXPECT_EQ(c.steps.conjunction, c.conjunction);
    EXPECT_EQ(c.steps.factor, c.factor);
    EXPECT_EQ(c.steps.product, c.product);
    // The product keeps its size before the limit, so 1.5 * 0.8 shows as 1.2 while the value is 1.
    if (c.outcome == Outcome::value)
      EXPECT_EQ(c.steps.value, std::clamp(c.product, -1.0, 1.0));
    else
      EXPECT_FALSE(c.steps.value);
  }
  // Kept out of the table because a NaN product compares unequal to everything, itself included,
  // and needs isnan.
  const RuleValueSteps no_number = simple_rule_steps(terms("s", "r", "pos", "empty", inf), 0.0);
  EXPECT_EQ(no_number.outcome, Outcome::not_a_number);
  EXPECT_TRUE(std::isnan(no_number.product));
  EXPECT_FALSE(no_number.value);
}

TEST(CertaintyMath, SignFactorAndConjunction) {
  EXPECT_EQ(polarity_sign("pos"), 1.0);
  EXPECT_EQ(polarity_sign("neg"), -1.0);
  EXPECT_FALSE(polarity_sign("empty"));
  for (const char* reversible : {"д", "r"}) {
    // A reversible flag passes evidence against the premise on as well, so the factor stays 1
    // below zero.
    EXPECT_EQ(reversibility_factor(test::cp(reversible), -0.1), 1.0);
    EXPECT_EQ(reversibility_factor(test::cp(reversible), 0.0), 1.0);
  }
  for (const char* one_way : {"н", "n"}) {
    EXPECT_EQ(reversibility_factor(test::cp(one_way), -0.1), 0.0);
    // Zero does not count as evidence against the premise; the factor drops to 0 just below it.
    EXPECT_EQ(reversibility_factor(test::cp(one_way), 0.0), 1.0);
  }
  EXPECT_FALSE(reversibility_factor("y", 1.0));
  // floor(x + 0.5): -1 below -0.5, 0 from -0.5 up to 0.5, 1 from 0.5 up.
  EXPECT_EQ(premise_conjunction(-0.5, 1.0), 0.0);
  EXPECT_EQ(premise_conjunction(-0.51, 1.0), -1.0);
  EXPECT_EQ(premise_conjunction(0.5, 0.7), 1.0);
  EXPECT_EQ(premise_conjunction(0.49, 0.7), 0.0);
}

TEST(CertaintyMath, CombineTwo) {
  struct Case {
    double x, y, result;
  };
  // Two positive values give x + y - xy: 0.6 + 0.5 - 0.3 = 0.8, and two negative ones mirror this.
  // Mixed signs give (x + y) / (1 - min(|x|, |y|)): 0.2 / 0.6 for 0.6 and -0.4. For 1 and -1 that
  // denominator is 0, and the result is set to 0.
  const Case cases[] = {
      {0.6, 0.5, 0.8},   {-0.6, -0.5, -0.8}, {0.6, -0.4, 0.2 / 0.6}, {-0.4, 0.6, 0.2 / 0.6},
      {1.0, -1.0, 0.0},  {-1.0, 1.0, 0.0},   {1.0, -0.5, 1.0},       {0.0, 0.0, 0.0},
      {0.0, -0.3, -0.3}, {-0.3, 0.0, -0.3},  {1.5, -1.0, 0.0},  // outside the range: the zero
                                                                // denominator gives 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
    EXPECT_NEAR(combine_two_certainties(c.x, c.y), c.result, 1e-15);
  }
  // Compared without a tolerance: a certain value stays exactly 1 against weaker evidence.
  EXPECT_EQ(combine_two_certainties(1.0, -0.5), 1.0);
}

TEST(CertaintyMath, CombineIsAStrictLeftFold) {
  // No values at all give no result, which is different from a certainty of 0.
  EXPECT_FALSE(combine_certainties({}));
  EXPECT_EQ(combine_certainties({-0.7}), -0.7);
  // 0.5 and 0.5 give 0.75, then (0.75 - 0.5) / (1 - 0.5).
  EXPECT_DOUBLE_EQ(*combine_certainties({0.5, 0.5, -0.5}), 0.5);
  // The order of the values counts where an exact 1 meets an exact -1.
  EXPECT_EQ(combine_certainties({1.0, -1.0, 0.5}), 0.5);
  // 1 and 0.5 stay at 1, which then meets -1 and gives 0. In the order above, 1 and -1 cancel
  // first and the 0.5 that follows survives.
  EXPECT_EQ(combine_certainties({1.0, 0.5, -1.0}), 0.0);
}

}  // namespace
}  // namespace vur
