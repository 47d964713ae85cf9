#include "engine/infer/internal/rule_stack.h"

#include <cmath>

namespace vur {

namespace {

// Equality in all eight fields, where a certainty that is not a number matches itself: the pop
// must find the very record its push put on the stack.
bool same_copy(const Rule& a, const Rule& b) {
  const bool same_certainty =
      a.certainty == b.certainty || (std::isnan(a.certainty) && std::isnan(b.certainty));
  return same_certainty && a.kind == b.kind && a.reversibility == b.reversibility &&
         a.conclusion == b.conclusion && a.polarity1 == b.polarity1 && a.premise1 == b.premise1 &&
         a.polarity2 == b.polarity2 && a.premise2 == b.premise2;
}

// The polarity of an absent second premise, made once: made from its text at every push, it was
// looked up among the known flag texts each time.
const FlagText& no_polarity() {
  static const FlagText polarity(kEmpty);
  return polarity;
}

// The text of an absent second premise, made once and borrowed by every copy: made at every push,
// it was a small allocation of its own each time.
Text no_premise() {
  static const Text premise(kEmpty);
  return Text::borrowed(premise);
}

}  // namespace

void push_stack_copies(ConsultationTables& store, const Rule& rule, ChainedKind kind) {
  const bool one = kind == ChainedKind::simple || kind == ChainedKind::relational;
  store.dbvur.emplace_first(rule.kind, rule.reversibility, Text::borrowed(rule.conclusion),
                            rule.polarity1, Text::borrowed(rule.premise1),
                            one ? no_polarity() : rule.polarity2,
                            one ? no_premise() : Text::borrowed(rule.premise2), rule.certainty);
  store.tdbvur.emplace_first(store.dbvur.front());
}

void pop_innermost_rule_copies(ConsultationTables& store) {
  auto first = [](const Rule&) { return true; };
  if (store.adjustflag.empty()) {
    store.dbvur.drop_first_match(first);
  } else {
    const Rule& innermost = store.tdbvur.front();
    store.dbvur.drop_first_match([&](const Rule& r) { return same_copy(r, innermost); });
  }
  store.tdbvur.drop_first_match(first);
}

}  // namespace vur
