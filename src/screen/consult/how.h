// The HOW explanation: the rule applications that gave a node its certainty, or the user's own
// answer for a terminal node.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/kb/records.h"
#include "screen/context.h"

namespace vur {

// " простая импликация", " импликация типа И", ...; none for an unknown kind.
std::optional<std::string> how_rule_kind_text(const std::string& kind);
// "" for "pos" and "empty", "NOT" for "neg"; none for any other polarity.
std::optional<std::string> how_negation_text(const std::string& polarity);

// The infer_summary records whose rule concludes the node, in table order: (rule, value).
std::vector<std::pair<Rule, double>> rule_summaries_for(const FactStore& store,
                                                        const std::string& node);

// Letter "д": succeeds at once. Letter "к": explains the node (a derived node block by block,
// waiting for ENTER after each; an answered terminal node by its answer) and fails, which makes
// the result dialog offer its menu again.
bool how(Context& ctx, const std::string& letter, const std::string& node);

}  // namespace vur
