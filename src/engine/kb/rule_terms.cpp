/*
 * Turns a rule's text fields into enums by exact, case-sensitive comparison, so "Pos" or an empty
 * text gives unknown rather than an error; rule_terms gathers the results and copies the certainty
 * unchanged.
 */
#include "engine/kb/rule_terms.h"

#include "platform/cp866.h"

namespace vur {

Polarity polarity_of(const std::string& text) {
  if (text == "pos") return Polarity::positive;
  if (text == "neg") return Polarity::negative;
  return Polarity::unknown;
}

Reversibility reversibility_of(const std::string& flag) {
  if (flag == "д"_cp || flag == "r") return Reversibility::reversible;
  if (flag == "н"_cp || flag == "n") return Reversibility::irreversible;
  return Reversibility::unknown;
}

RuleTerms rule_terms(const Rule& rule) {
  return RuleTerms{polarity_of(rule.polarity1), polarity_of(rule.polarity2),
                   reversibility_of(rule.reversibility), rule.certainty};
}

}  // namespace vur
