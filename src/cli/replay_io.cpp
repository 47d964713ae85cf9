/*
 * Turns the lists recorded in a run into the lookup tables ReplayIo answers from.
 */
#include "cli/replay_io.h"

namespace vur::cli {

std::unordered_map<std::string, NodeAnswer> recorded_answers(
    const std::vector<AskedQuestion>& questions) {
  std::unordered_map<std::string, NodeAnswer> recorded;
  // A node asked twice keeps its first answer: try_emplace ignores the later one.
  for (const AskedQuestion& q : questions)
    recorded.try_emplace(q.node, NodeAnswer{q.answer, q.certainty});
  return recorded;
}

ReplayIo::VariableAnswers recorded_values(const std::vector<AskedVariable>& variables) {
  ReplayIo::VariableAnswers values;
  for (const AskedVariable& v : variables) values[v.name].push_back(v.value);
  return values;
}

}  // namespace vur::cli
