#include "engine/infer/consultation.h"

#include <algorithm>
#include <unordered_set>

#include "engine/infer/node_evaluation.h"

namespace vur {

std::vector<std::optional<double>> evaluate_hypotheses(FactStore& store, ConsultationIo& io) {
  std::vector<std::optional<double>> values;
  std::size_t rule_evaluations = 0;  // progress counts over the whole consultation
  // The last consultation's summary goes newest record first, while those are still in the cache;
  // oldest first, from memory long since left, made a large consultation a tenth slower.
  while (!store.infer_summary.empty()) store.infer_summary.remove_last();
  store.clear_consultation_state();
  store.clear_formula_stacks();
  // The hypothesis table is not changed by the evaluation; indexing keeps the loop independent of
  // that anyway.
  for (std::size_t i = 0; i < store.hypotesis_node.size(); ++i) {
    const Text hypothesis = store.hypotesis_node[i].text;
    const auto certainty = evaluate_node(store, io, hypothesis, rule_evaluations);
    if (certainty) store.danswer.add_last(Danswer{hypothesis.str(), *certainty});
    values.push_back(certainty);
  }
  return values;
}

std::vector<std::string> how_node_list(const FactStore& store) {
  std::vector<std::string> nodes;
  std::unordered_set<std::string_view> seen;
  for (const Rule& rule : store.vur)
    if (seen.insert(rule.conclusion).second) nodes.push_back(rule.conclusion.str());
  std::reverse(nodes.begin(), nodes.end());
  return nodes;
}

}  // namespace vur
