/*
 * Runs a whole consultation by letting drive_to_end work a ConsultationRun through its questions,
 * and lists the nodes for HOW from the rule table alone. Both evaluate_hypotheses overloads share
 * evaluate_all.
 */
#include "engine/infer/consultation.h"

#include <algorithm>
#include <unordered_set>

#include "engine/infer/consultation_run.h"

namespace vur {

namespace {

std::vector<std::optional<double>> evaluate_all(FactStore& store, ConsultationIo& io,
                                                ConsultationAids* aids) {
  ConsultationRun run(store.rule_set_view(), store, io, dense_run());
  if (aids) {
    // Used only when there are as many ids as hypotheses; otherwise the run looks them up itself.
    run.take_hypothesis_ids(std::move(aids->hypothesis_ids));
    run.take_relation_forms(std::move(aids->relation_forms));
  }
  run.begin_consultation();
  // The pointer stays valid because the caller's aids outlive this call.
  drive_to_end(run, io, store, aids && aids->answer_by_node ? &aids->answer_by_node : nullptr);
  return run.hypothesis_values();
}

}  // namespace

std::vector<std::optional<double>> evaluate_hypotheses(FactStore& store, ConsultationIo& io) {
  return evaluate_all(store, io, nullptr);
}

std::vector<std::optional<double>> evaluate_hypotheses(FactStore& store, ConsultationIo& io,
                                                       ConsultationAids aids) {
  return evaluate_all(store, io, &aids);
}

std::vector<std::string> how_node_list(const RuleTables& store) {
  std::vector<std::string> nodes;
  // Views into the rules' own texts, so the table must not change during the loop.
  std::unordered_set<std::string_view> seen;
  for (const Rule& rule : store.vur)
    if (seen.insert(rule.conclusion).second) nodes.push_back(rule.conclusion.str());
  // Rules concluding A, B, A give B, A.
  std::reverse(nodes.begin(), nodes.end());
  return nodes;
}

}  // namespace vur
