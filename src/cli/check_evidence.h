// Checks of how the rules of one conclusion combine their evidence. The combination of
// certainty factors takes its values for independent evidence: rules that count one answer
// twice, cancel each other or leave values that conclude nothing give results nobody meant.
// Each finding is a warning at the line of the rule that causes it, naming the other lines.
// Every function here only reads the model: safe on several threads at once over one model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/check_condition.h"
#include "cli/finding_list.h"
#include "cli/rule_set_model.h"

namespace vur::cli {

// Per conclusion: the same premises twice (another certainty, reversibility or order), a rule
// that another one's premises subsume, one-premise rules with opposite polarities on one
// premise, AND rules that differ only in the polarity of one premise, relational rules over one
// variable that leave a gap or overlap with one polarity; and a hypothesis used as a premise.
void find_evidence_anomalies(const RuleSetModel& model, FindingList& out);
// The same in two parts: the checks per conclusion for the nodes [from, to), which may run on
// several threads over parts of the nodes, and the hypotheses used as premises.
void find_conclusion_anomalies(const RuleSetModel& model, NodeId from, NodeId to, FindingList& out);
void find_hypothesis_premises(const RuleSetModel& model, FindingList& out);

// A question that cannot change any result: a terminal node whose every use is cancelled by a
// rule of the opposite polarity or cut to 0 (a certainty of 0) on the way to every hypothesis.
void find_futile_questions(const RuleSetModel& model, FindingList& out);

}  // namespace vur::cli
