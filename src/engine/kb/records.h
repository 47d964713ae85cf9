// The 13 record kinds of the fact store, in their fixed kind order.
#pragma once

#include <string>

#include "engine/kb/flag_text.h"
#include "engine/kb/text.h"

namespace vur {

struct AdjustFlag {
  bool operator==(const AdjustFlag&) const = default;
};

struct ConvStack {
  std::string op;
  bool operator==(const ConvStack&) const = default;
};

struct Danswer {
  std::string hypothesis;
  double certainty = 0;
  bool operator==(const Danswer&) const = default;
};

// An implication rule: the records of vur, dbvur, tdbvur and the rule term of infer_summary.
struct Rule {
  FlagText kind;           // "s", "a", "o", "f"
  FlagText reversibility;  // "д"/"r" reversible, "н"/"n" not
  Text conclusion;
  FlagText polarity1;  // "pos", "neg" or "empty"
  Text premise1;
  FlagText polarity2;
  Text premise2;
  double certainty = 0;
  bool operator==(const Rule&) const = default;
};

struct Define {
  Text variable;
  Text expression;
  bool operator==(const Define&) const = default;
};

struct Evidence {
  std::string node;
  double certainty = 0;
  bool operator==(const Evidence&) const = default;
};

struct HypotesisNode {
  Text text;
  bool operator==(const HypotesisNode&) const = default;
};

struct InferSummary {
  Rule rule;
  double certainty = 0;
  bool operator==(const InferSummary&) const = default;
};

struct StackValue {
  double value = 0;
  bool operator==(const StackValue&) const = default;
};

struct TerminalNode {
  Text text;
  bool operator==(const TerminalNode&) const = default;
};

struct VarValue {
  std::string variable;
  double value = 0;
  bool operator==(const VarValue&) const = default;
};

// The literal placeholder of an absent second premise.
inline const std::string kEmpty = "empty";

}  // namespace vur
