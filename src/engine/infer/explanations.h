// The texts of the two explanations, for any front end: WHY (the rule the chaining is trying to
// use) and HOW (the rule applications that gave a node its certainty, or the user's own answer).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/kb/fact_store.h"

namespace vur {

// Lines of an explanation. complete is false when a part could not be explained (an unknown
// kind or polarity): the lines then stop where it was found.
struct ExplanationText {
  std::vector<std::string> lines;
  bool complete = true;
};

// "AND" for "a", "OR" for "o"; none for the other kinds.
std::optional<std::string> rule_connective(const std::string& kind);
// How a premise is used, with its leading blank; none for a polarity other than "pos"/"neg".
std::optional<std::string> premise_use_text(const std::string& polarity);
// The WHY explanation of a rule (without the empty line a screen puts above it). For a kind other
// than "a", "o", "s", "f" it has no lines and is not complete.
ExplanationText why_text(const Rule& rule);

// " простая импликация", " импликация типа И", ...; none for an unknown kind.
std::optional<std::string> how_rule_kind_text(const std::string& kind);
// "" for "pos" and "empty", "NOT" for "neg"; none for any other polarity.
std::optional<std::string> how_negation_text(const std::string& polarity);
// The infer_summary records whose rule concludes the node, in table order: (rule, value).
std::vector<std::pair<Rule, double>> rule_summaries_for(const ConsultationTables& store,
                                                        std::string_view node);
// The heading of the explanation of a derived node.
std::string how_heading();
// One rule application that gave the node a value.
ExplanationText how_application_text(std::string_view node, const Rule& rule, double value);
// The user's answers for a terminal node, three lines for each (newest first); no lines for a
// node that is not terminal or was not answered.
std::vector<std::string> how_answer_lines(const RuleTables& rules, const ConsultationTables& state,
                                          std::string_view node);
std::vector<std::string> how_answer_lines(const FactStore& store, std::string_view node);
// The whole HOW explanation of a node: the heading and the rule applications that gave it its
// value, else the user's own answers; no lines for a node with neither.
std::vector<std::string> how_lines(const RuleTables& rules, const ConsultationTables& state,
                                   std::string_view node);

}  // namespace vur
