/*
 * Each evaluation makes a dense run over the store, which serves as both rule set and consultation
 * tables, begins it at one node, drives it to its end through io and then reads the result off the
 * run.
 */
#include "engine/infer/node_evaluation.h"

#include "engine/infer/consultation_run.h"

namespace vur {

std::vector<double> node_values(FactStore& store, ConsultationIo& io, std::string_view node) {
  ConsultationRun run(store.rule_set_view(), store, io, dense_run());
  run.begin_node(node);
  drive_to_end(run, io, store);
  return run.node_values();
}

std::optional<double> evaluate_node(FactStore& store, ConsultationIo& io, std::string_view node) {
  std::size_t rule_evaluations = 0;
  return evaluate_node(store, io, node, rule_evaluations);
}

std::optional<double> evaluate_node(FactStore& store, ConsultationIo& io, std::string_view node,
                                    std::size_t& rule_evaluations) {
  ConsultationRun run(store.rule_set_view(), store, io, dense_run());
  run.begin_node(node, rule_evaluations);
  drive_to_end(run, io, store);
  // Not reached when the drive throws, so the caller's count then stays as it was.
  rule_evaluations = run.rule_evaluations();
  return run.node_value();
}

}  // namespace vur
