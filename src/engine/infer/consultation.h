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
// What a front end can make ready for the consultation of a store beside other work; each is left
// out when empty.
struct ConsultationAids {
  // Asked the questions in place of io.answer_for (see drive_to_end).
  AnswerByNode answer_by_node;
  // See ConsultationRun::take_hypothesis_ids and take_relation_forms.
  std::vector<NodeId> hypothesis_ids;
  RelationForms relation_forms;
};

// The same with the aids.
std::vector<std::optional<double>> evaluate_hypotheses(FactStore& store, ConsultationIo& io,
                                                       ConsultationAids aids);

// The conclusions of the rules, each once (first occurrence), in reverse order: the nodes whose
// HOW can be asked.
std::vector<std::string> how_node_list(const RuleTables& store);

}  // namespace vur
