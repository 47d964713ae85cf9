// A consultation interface that hands every question on to another one and writes down what the
// chaining did: the value each node and relational expression got last (for the graph), and the
// whole evaluation of one chosen node (for WHY NOT).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/kb/fact_store.h"
#include "engine/seam/consultation_io.h"

namespace vur::cli {

struct TracedRule;

// One evaluation of a node.
struct TracedNode {
  std::string text;
  bool under_way = false;  // already under evaluation further up: no value here
  bool cut = false;        // deeper than the trace keeps: its rules are not written down
  std::optional<double> value;
  // The evaluations of its rules, in the order the chaining took them. Left out for a node that
  // got a value other than 0 below the chosen one: no explanation goes into it.
  std::vector<TracedRule> rules;
};

// A variable value a relational expression used (none: the answer was not a number).
struct UsedVariable {
  std::string name;
  std::optional<double> value;
};

// One evaluation of a rule: the copy the chaining put on its stack.
struct TracedRule {
  Rule copy;
  std::optional<double> value;
  std::vector<TracedNode> premises;  // those evaluated: none, the first, or both
  // A relational rule only.
  bool relation_evaluated = false;
  std::optional<double> holds;
  RelationFault fault;
  std::vector<UsedVariable> variables;
};

class TracingIo final : public ConsultationIo {
 public:
  // store: the one being consulted (read for the values a formula reuses).
  TracingIo(ConsultationIo& inner, const FactStore& store) : inner_(inner), store_(store) {}

  // Writes down the first evaluation of the node: the one at the top of the chain when
  // at_top is set (a hypothesis's own), else the first anywhere.
  void trace_node(const std::string& node, bool at_top);
  // The evaluation written down; none when the node was never evaluated.
  const std::optional<TracedNode>& traced() const { return traced_; }

  // The last value each node got (nodes that only ever got none are absent) and the last
  // outcome of each relational expression that held or failed to hold.
  const std::map<std::string, double>& node_values() const { return node_values_; }
  const std::map<std::string, double>& relation_values() const { return relation_values_; }

  // Node levels kept below the chosen node, and node evaluations written down in all; the ones
  // beyond are marked cut (a rule set evaluated afresh along many paths could fill the memory).
  static constexpr std::size_t kDepthKept = 400;
  static constexpr std::size_t kNodesKept = 200000;

  NodeAnswer answer_for(std::string_view node) override { return inner_.answer_for(node); }
  bool explain_rule(const Rule& rule) override { return inner_.explain_rule(rule); }
  void formula_notice() override { inner_.formula_notice(); }
  std::optional<double> variable_value(std::string_view name) override;
  void reused_value_notice(std::string_view name) override;
  FormulaChoice after_formula(std::string_view node, double value) override {
    return inner_.after_formula(node, value);
  }
  void rule_value_obtained(const Rule& rule, double value) override {
    inner_.rule_value_obtained(rule, value);
  }
  void progress(std::size_t rule_evaluations) override { inner_.progress(rule_evaluations); }

  void node_entered(std::string_view node) override;
  void node_left(std::string_view node, std::optional<double> value) override;
  void node_under_way(std::string_view node) override;
  void rule_entered(const Rule& copy) override;
  void rule_left(const Rule& copy, std::optional<double> value) override;
  void relation_evaluated(std::string_view expression, std::optional<double> holds,
                          const RelationFault& fault) override;

 private:
  bool recording() const { return !path_.empty(); }
  TracedRule* current_rule();

  ConsultationIo& inner_;
  const FactStore& store_;
  std::map<std::string, double> node_values_;
  std::map<std::string, double> relation_values_;

  std::optional<std::string> focus_;
  bool focus_at_top_ = false;
  std::size_t depth_ = 0;  // nodes under evaluation, the whole chain
  std::optional<TracedNode> traced_;
  // The open entries of the trace, outermost first: nodes and rules alternate, starting with
  // the chosen node. Each points into its parent, which gets no new child while it is open.
  std::vector<std::pair<TracedNode*, TracedRule*>> path_;
  std::size_t ignored_ = 0;  // open node levels below a cut one
  std::size_t nodes_kept_ = 0;
};

}  // namespace vur::cli
