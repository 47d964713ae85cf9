#include "large_rule_set.h"

#include <array>
#include <string>

#include "platform/cp866.h"

namespace vur::bench {

namespace {

constexpr int kRules = 650'000;
constexpr int kTerminals = 200'000;
constexpr int kHypotheses = 100'000;
constexpr int kDefinitions = 50'000;
constexpr int kIntermediate = 150'000;  // derived nodes between the hypotheses and the terminals

// Words the texts are made of; an index number keeps every node distinct.
const std::array<std::string, 8> kSymptoms = {
    "кашель"_cp,   "жар"_cp,           "насморк"_cp,      "боль в горле"_cp,
    "слабость"_cp, "головная боль"_cp, "сыпь на коже"_cp, "озноб"_cp,
};
const std::array<std::string, 6> kDiagnoses = {
    "грипп"_cp, "простуда"_cp, "ангина"_cp, "бронхит"_cp, "корь у ребенка"_cp, "аллергия"_cp,
};
const std::array<std::string, 4> kFindings = {
    "воспаление"_cp,
    "интоксикация"_cp,
    "вирусная инфекция"_cp,
    "поражение бронхов"_cp,
};

std::string numbered(const std::string& text, int i) {
  return text + ' ' + std::to_string(i);
}
// Now and then a text quotes a word, as in: кашель "сухой".
std::string terminal(int i) {
  if (i % 1000 == 0) return numbered("кашель \"сухой\""_cp, i);
  return numbered(kSymptoms[i % kSymptoms.size()], i);
}
std::string hypothesis(int i) {
  return numbered(kDiagnoses[i % kDiagnoses.size()], i);
}
std::string intermediate(int i) {
  return numbered(kFindings[i % kFindings.size()], i);
}
std::string variable(int i) {
  return "вес"_cp + std::to_string(i);
}

// Certainties as knowledge engineers type them, and now and then a third.
double certainty(int i) {
  return i % 17 == 0 ? 1.0 / 3 : 0.05 * (1 + i % 20);
}

Rule rule(int i) {
  // Conclusions: the hypotheses first, then the derived nodes; premises: terminal nodes and
  // derived nodes.
  const std::string conclusion =
      i % 3 == 0 ? hypothesis(i % kHypotheses) : intermediate(i % kIntermediate);
  const std::string premise =
      i % 2 ? terminal((i * 7) % kTerminals) : intermediate((i * 13) % kIntermediate);
  const std::string reversible = i % 5 == 0 ? "н"_cp : i % 11 == 0 ? "r" : "д"_cp;
  const std::string polarity = i % 4 == 0 ? "neg" : "pos";
  const int share = i % 20;  // in twenty rules: 8 simple, 5 AND, 4 OR and 3 relational ones
  const double cf = certainty(i);
  if (share < 8) return {"s", reversible, conclusion, polarity, premise, kEmpty, kEmpty, cf};
  const std::string other = terminal((i * 3) % kTerminals);
  if (share < 13) return {"a", reversible, conclusion, polarity, premise, "pos", other, cf};
  if (share < 17) return {"o", reversible, conclusion, "pos", premise, polarity, other, cf};
  const std::string relation =
      variable(i % kDefinitions) + ">=" + std::to_string(30 + i % 20) + ".5";
  return {"f", reversible, conclusion, "pos", relation, kEmpty, kEmpty, cf};
}

}  // namespace

FactStore large_rule_set() {
  FactStore s;
  for (int i = 0; i < kRules; ++i) s.vur.add_last(rule(i));
  for (int i = 0; i < kTerminals; ++i) s.terminal_node.add_last({terminal(i)});
  for (int i = 0; i < kHypotheses; ++i) s.hypotesis_node.add_last({hypothesis(i)});
  for (int i = 0; i < kDefinitions; ++i)
    s.define.add_last({variable(i), "масса"_cp + std::to_string(i) + "/(рост*рост)"_cp});
  return s;
}

}  // namespace vur::bench
