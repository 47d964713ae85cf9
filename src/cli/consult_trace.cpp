/*
 * Passes the questions of a consultation on to another interface while building a tree of how one
 * chosen node was evaluated. The enter and leave calls must come in matching pairs, because path_
 * mirrors the nesting of the chaining: premises hang below their rule, rules below their node.
 * Recording starts when the chosen node is entered and ends when that entry is left, while the
 * last values of nodes and relations are gathered throughout.
 */
#include "cli/consult_trace.h"

namespace vur::cli {

// Call this with no trace open, since path_ points into the tree that reset() destroys.
void TracingIo::trace_node(const std::string& node, bool at_top) {
  focus_ = node;
  focus_at_top_ = at_top;
  traced_.reset();
}

// Null while the innermost open entry is a node, and also below a cut premise, where path_ still
// ends in the rule that holds the premise.
TracedRule* TracingIo::current_rule() {
  return recording() && ignored_ == 0 ? path_.back().second : nullptr;
}

std::optional<double> TracingIo::variable_value(std::string_view name) {
  const auto value = inner_.variable_value(name);
  if (TracedRule* rule = current_rule()) rule->variables.push_back(UsedVariable{std::string(name), value});
  return value;
}

void TracingIo::reused_value_notice(std::string_view name) {
  inner_.reused_value_notice(name);
  if (TracedRule* rule = current_rule()) {
    const VarValue* recorded = store_.varvalue.find(name);
    rule->variables.push_back(
        UsedVariable{std::string(name), recorded ? std::optional<double>(recorded->value) : std::nullopt});
  }
}

void TracingIo::node_entered(std::string_view node) {
  const std::size_t depth = depth_++;
  if (!recording()) {
    if (focus_ && !traced_ && node == *focus_ && (!focus_at_top_ || depth == 0)) {
      traced_.emplace();
      traced_->text = node;
      path_.emplace_back(&*traced_, nullptr);
    }
    return;
  }
  if (ignored_ > 0) {
    ++ignored_;
    return;
  }
  TracedRule* rule = path_.back().second;
  rule->premises.emplace_back().text = node;
  // Nodes and rules alternate on the path, so it holds path_.size() / 2 + 1 node levels.
  if (path_.size() / 2 + 1 >= kDepthKept || ++nodes_kept_ >= kNodesKept) {
    // With 399 nodes and 399 rules open path_.size() is 798, and 798 / 2 + 1 = 400 cuts this
    // premise. ignored_ starts at 1 for the premise itself, so it is back at 0 when that one is
    // left.
    rule->premises.back().cut = true;
    ignored_ = 1;
    return;
  }
  path_.emplace_back(&rule->premises.back(), nullptr);
}

void TracingIo::node_left(std::string_view node, std::optional<double> value) {
  --depth_;
  if (value) node_values_[std::string(node)] = *value;
  if (!recording()) return;
  if (ignored_ > 0) {
    // The cut premise still gets its value: its rule took no other premise in the meantime, so
    // back() is that one.
    if (--ignored_ == 0) path_.back().second->premises.back().value = value;
    return;
  }
  TracedNode* traced = path_.back().first;
  traced->value = value;
  // A premise with a value other than 0 is shown by its value alone.
  if (value && *value != 0 && path_.size() > 1) traced->rules.clear();
  path_.pop_back();
}

void TracingIo::node_under_way(std::string_view node) {
  if (TracedRule* rule = current_rule()) {
    TracedNode& refused = rule->premises.emplace_back();
    refused.text = node;
    refused.under_way = true;
  }
}

void TracingIo::rule_entered(const Rule& copy) {
  if (!recording() || ignored_ > 0) return;
  TracedNode* node = path_.back().first;
  node->rules.emplace_back().copy = copy;
  path_.emplace_back(nullptr, &node->rules.back());
}

void TracingIo::rule_left(const Rule&, std::optional<double> value) {
  if (TracedRule* rule = current_rule()) {
    rule->value = value;
    path_.pop_back();
  }
}

void TracingIo::relation_evaluated(std::string_view expression, std::optional<double> holds,
                                   const RelationFault& fault) {
  if (holds) relation_values_[std::string(expression)] = *holds;
  if (TracedRule* rule = current_rule()) {
    rule->relation_evaluated = true;
    rule->holds = holds;
    rule->fault = fault;
  }
}

}  // namespace vur::cli
