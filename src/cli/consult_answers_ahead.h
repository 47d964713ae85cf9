// The answers file of a consultation read beside the rule file: its lines are read and cut on a
// thread of their own while the rule file loads, and the variables of the rule set's formulas are
// found (and its relational expressions converted) on another while the rule index is built; the
// keys are matched once both are there, while the hypotheses are looked up in the index on a
// third.
//
// Thread safety: one object per command, used from the thread that made it.
#pragma once

#include <future>
#include <istream>
#include <string>

#include "cli/consult_answers.h"
#include "engine/infer/consultation.h"
#include "engine/kb/fact_store.h"

namespace vur::cli {

class AnswersAhead {
 public:
  // Starts reading the file of that name (as given on the command line); "-" is read by take,
  // from in.
  AnswersAhead(const std::string& name, std::istream& in);
  AnswersAhead(const AnswersAhead&) = delete;
  AnswersAhead& operator=(const AnswersAhead&) = delete;
  ~AnswersAhead();  // waits for the reading, if it still goes on

  // The answers file matched against the rule set loaded into store, whose rule index it builds.
  // Throws as read_answers_file. Once only.
  AnswersFile take(const FactStore& store);
  // After take: what was made ready for the consultation of that store (unchanged since). Once
  // only.
  ConsultationAids aids();

 private:
  const std::string name_;
  std::istream& in_;
  std::future<AnswerLines> lines_;
  ConsultationAids aids_;
};

}  // namespace vur::cli
