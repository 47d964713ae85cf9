// The HOW explanation in the results window: the rule applications that gave a node its
// certainty, or the user's own answer for a terminal node.
#pragma once

#include <string>

#include "engine/infer/explanations.h"
#include "screen/context.h"

namespace vur {

// A choice from the result menu: ДАЛЬШЕ, or КАК with the node chosen.
enum class ResultChoice { next, how };
struct ResultAction {
  ResultChoice choice = ResultChoice::next;
  std::string node;  // ResultChoice::how only
  bool operator==(const ResultAction&) const = default;
};

// ДАЛЬШЕ: succeeds at once. КАК: explains the node (a derived node block by block, waiting for
// ENTER after each; an answered terminal node by its answer) and fails, which makes the result
// dialog offer its menu again.
bool how(Context& ctx, const ResultAction& action);

}  // namespace vur
