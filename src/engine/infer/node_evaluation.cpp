#include "engine/infer/node_evaluation.h"

#include <array>
#include <deque>
#include <unordered_set>
#include <utility>
#include <variant>

#include "engine/formula/relation.h"
#include "engine/infer/answers.h"
#include "engine/infer/certainty_math.h"
#include "engine/infer/rule_stack.h"

namespace vur {

namespace {

// The order in which a node's rules are used; the last kind is the relational one.
const std::array<std::string, 4> kRuleKinds = {"s", "a", "o", "f"};
constexpr std::size_t kRelationalKind = 3;

// A node being evaluated: which of its rules comes next, and the values gathered so far.
struct NodeFrame {
  std::string node;
  std::size_t kind = 0;  // index into kRuleKinds; past the end once the rules are done
  std::size_t next_rule = 0;
  std::vector<double> values;
};

// A rule being evaluated, waiting for the value of its first or second premise.
struct RuleFrame {
  enum class Stage { start, first_premise, second_premise };
  Rule copy;
  Stage stage = Stage::start;
  std::optional<double> first;     // premise 1 of a two-premise rule
  std::optional<double> received;  // the premise value that came back last
};

using Frame = std::variant<NodeFrame, RuleFrame>;

// The chaining runs on an explicit stack of frames instead of the call stack, so that the depth
// of a rule chain is limited by memory only. A step either opens a child frame and returns, or
// finishes the top frame and hands its result to the frame below.
class Chaining {
 public:
  Chaining(FactStore& store, ConsultationIo& io, std::size_t& rule_evaluations)
      : store_(store), io_(io), rule_evaluations_(rule_evaluations) {}

  std::vector<double> values_of(const std::string& node) {
    try {
      open_node(node);
      while (!frames_.empty()) {
        if (std::holds_alternative<NodeFrame>(frames_.back()))
          step_node();
        else
          step_rule();
      }
    } catch (const ConsultationStopped&) {
      store_.clear_consultation_state();
      store_.clear_formula_stacks();
      throw;
    }
    return std::move(root_values_);
  }

 private:
  void open_node(const std::string& node) {
    if (!under_way_.insert(node).second) {
      io_.node_under_way(node);
      deliver(std::nullopt);
      return;
    }
    io_.node_entered(node);
    NodeFrame frame;
    frame.node = node;
    frames_.emplace_back(std::move(frame));
  }

  void open_rule(const Rule& rule) {
    RuleFrame frame;
    frame.copy = stack_copy(rule);
    frames_.emplace_back(std::move(frame));
  }

  // Hands a finished frame's result to the frame now on top.
  void deliver(std::optional<double> value) {
    if (auto* node = std::get_if<NodeFrame>(&frames_.back())) {
      if (value) node->values.push_back(*value);
    } else {
      std::get<RuleFrame>(frames_.back()).received = value;
    }
  }

  void step_node() {
    auto& frame = std::get<NodeFrame>(frames_.back());
    const FactStore& store = store_;
    for (; frame.kind < kRuleKinds.size(); ++frame.kind, frame.next_rule = 0) {
      const auto& rules = store.rules_for(kRuleKinds[frame.kind], frame.node);
      while (frame.next_rule < rules.size()) {
        const Rule& rule = *rules[frame.next_rule++];
        if (frame.kind == kRelationalKind && (rule.premise2 != kEmpty || rule.polarity2 != kEmpty))
          continue;
        open_rule(rule);
        return;
      }
    }
    if (store.is_terminal(frame.node)) {
      const Evidence* answer = store.evidence.find(frame.node);
      frame.values.push_back(answer ? answer->certainty
                                    : ask_terminal_node(store_, io_, frame.node));
    }
    finish_node();
  }

  void finish_node() {
    NodeFrame frame = std::move(std::get<NodeFrame>(frames_.back()));
    frames_.pop_back();
    under_way_.erase(frame.node);
    const auto value = combine_certainties(frame.values);
    io_.node_left(frame.node, value);
    if (frames_.empty())
      root_values_ = std::move(frame.values);
    else
      deliver(value);
  }

  void step_rule() {
    auto& frame = std::get<RuleFrame>(frames_.back());
    const Rule& rule = frame.copy;
    switch (frame.stage) {
      case RuleFrame::Stage::start:
        if (++rule_evaluations_ % kProgressInterval == 0) io_.progress(rule_evaluations_);
        push_rule_copies(store_, rule);
        io_.rule_entered(rule);
        if (rule.kind == "f") return finish_rule(relational_value(rule));
        frame.stage = RuleFrame::Stage::first_premise;
        return open_node(rule.premise1);
      case RuleFrame::Stage::first_premise:
        if (!frame.received) return finish_rule(std::nullopt);
        if (rule.kind == "s") return finish_rule(simple_rule_value(rule, *frame.received));
        frame.first = frame.received;
        frame.stage = RuleFrame::Stage::second_premise;
        return open_node(rule.premise2);
      case RuleFrame::Stage::second_premise:
        if (!frame.received) return finish_rule(std::nullopt);
        return finish_rule(two_premise_rule_value(rule, *frame.first, *frame.received));
    }
  }

  std::optional<double> relational_value(const Rule& rule) {
    io_.formula_notice();
    store_.clear_formula_stacks();
    RelationFault fault;
    auto holds = relation_value(io_, store_, rule.premise1, &fault);
    io_.relation_evaluated(rule.premise1, holds, fault);
    if (!holds) return std::nullopt;
    return relational_rule_value(rule, *holds);
  }

  void finish_rule(std::optional<double> value) {
    RuleFrame frame = std::move(std::get<RuleFrame>(frames_.back()));
    const Rule& rule = frame.copy;
    if (value) {
      store_.infer_summary.add_last(InferSummary{rule, *value});
      io_.rule_value_obtained(rule, *value);
      if (rule.kind == "f") confirm_formula_questions(store_, io_, rule.conclusion, *value);
    }
    pop_rule_copies(store_, rule);
    io_.rule_left(rule, value);
    frames_.pop_back();
    deliver(value);
  }

  FactStore& store_;
  ConsultationIo& io_;
  std::size_t& rule_evaluations_;
  std::deque<Frame> frames_;  // growing at the back keeps references to the frames valid
  std::unordered_set<std::string> under_way_;
  std::vector<double> root_values_;
};

}  // namespace

std::vector<double> node_values(FactStore& store, ConsultationIo& io, const std::string& node) {
  std::size_t rule_evaluations = 0;
  return Chaining(store, io, rule_evaluations).values_of(node);
}

std::optional<double> evaluate_node(FactStore& store, ConsultationIo& io, const std::string& node) {
  std::size_t rule_evaluations = 0;
  return evaluate_node(store, io, node, rule_evaluations);
}

std::optional<double> evaluate_node(FactStore& store, ConsultationIo& io, const std::string& node,
                                    std::size_t& rule_evaluations) {
  return combine_certainties(Chaining(store, io, rule_evaluations).values_of(node));
}

double ask_terminal_node(FactStore& store, ConsultationIo& io, const std::string& node) {
  for (;;)
    if (auto certainty = process_answer(store, io, node, io.answer_for(node))) return *certainty;
}

}  // namespace vur
