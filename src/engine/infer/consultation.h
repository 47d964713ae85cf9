// The consultation's order of work: the consultation state emptied, then every hypothesis
// evaluated in table order, each one that gets a value recorded as a danswer record.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/infer/consultation_run.h"
#include "engine/kb/fact_store.h"
#include "engine/seam/consultation_io.h"

namespace vur {

// Every question is asked here, before any result is shown. A hypothesis without a value is left
// out; one that occurs twice is evaluated twice (its questions are not repeated). After
// ConsultationStopped the consultation tables are empty. Gives the value of each hypothesis
// record, in table order (none for one without a value).
std::vector<std::optional<double>> evaluate_hypotheses(FactStore& store, ConsultationIo& io);
// The same with each question put to answer_by_node (see drive_to_end) in place of
// io.answer_for.
std::vector<std::optional<double>> evaluate_hypotheses(FactStore& store, ConsultationIo& io,
                                                       const AnswerByNode& answer_by_node);

// The conclusions of the rules, each once (first occurrence), in reverse order: the nodes whose
// HOW can be asked.
std::vector<std::string> how_node_list(const RuleTables& store);

}  // namespace vur
