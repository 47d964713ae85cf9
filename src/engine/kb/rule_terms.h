// What a rule's polarities and reversibility flag say, read once from their texts, for rule
// values computed many times.
#pragma once

#include <cstdint>
#include <string>

#include "engine/kb/records.h"

namespace vur {

enum class Polarity : std::uint8_t { positive, negative, unknown };
enum class Reversibility : std::uint8_t { reversible, irreversible, unknown };

struct RuleTerms {
  Polarity polarity1 = Polarity::unknown;
  Polarity polarity2 = Polarity::unknown;
  Reversibility reversibility = Reversibility::unknown;
  double certainty = 0;
};

// "pos" positive, "neg" negative, any other text unknown.
Polarity polarity_of(const std::string& text);
// "д" or "r" reversible, "н" or "n" irreversible, any other text unknown.
Reversibility reversibility_of(const std::string& flag);
RuleTerms rule_terms(const Rule& rule);

}  // namespace vur
