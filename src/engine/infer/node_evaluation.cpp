#include "engine/infer/node_evaluation.h"

#include <cstdint>
#include <utility>

#include "engine/formula/relation.h"
#include "engine/infer/answers.h"
#include "engine/infer/certainty_math.h"
#include "engine/infer/rule_stack.h"

namespace vur {

namespace {

using Level = ChainLevel;

// The chaining runs on an explicit stack of levels instead of the call stack, so that the depth
// of a rule chain is limited by memory only. A step either opens a level above and returns, or
// finishes the top level and hands its result to the level below. Nodes are taken by their ids
// in the rule index; the rule and terminal tables do not change during a chaining. The stack and
// the marks live in the index's scratch, so that a consultation allocates nothing per node.
class Chaining {
 public:
  Chaining(FactStore& store, ConsultationIo& io, std::size_t& rule_evaluations)
      : store_(store),
        io_(io),
        index_(store.rule_index()),
        rule_evaluations_(rule_evaluations),
        scratch_(index_.claim_scratch()) {
    if (!scratch_) {  // a chaining inside another one keeps a scratch of its own
      own_scratch_.under_way.assign(index_.size(), 0);
      scratch_ = &own_scratch_;
    }
  }
  ~Chaining() {
    for (const Level& level : levels())
      if (level.node != kNoNode) scratch_->under_way[level.node] = 0;
    levels().clear();
    if (scratch_ != &own_scratch_) index_.release_scratch();
  }
  Chaining(const Chaining&) = delete;
  Chaining& operator=(const Chaining&) = delete;

  std::vector<double> values_of(std::string_view node) {
    try {
      open_node(index_.find(node), node);
      auto& stack = levels();
      while (!stack.empty()) {
        if (stack.back().rule)
          step_rule();
        else
          step_node();
      }
    } catch (const ConsultationStopped&) {
      store_.clear_consultation_state();
      store_.clear_formula_stacks();
      throw;
    }
    return std::move(root_values_);
  }

 private:
  std::vector<Level>& levels() { return scratch_->levels; }

  void open_node(NodeId node, std::string_view text) {
    const IndexedRule* rules = nullptr;
    const IndexedRule* end = nullptr;
    if (node != kNoNode) {
      std::uint8_t& mark = scratch_->under_way[node];
      if (mark) {
        io_.node_under_way(text);
        return deliver_nothing();
      }
      mark = 1;
      const auto span = index_.rules(node);
      rules = span.data();
      end = rules + span.size();
    }
    io_.node_entered(text);
    levels().push_back(
        Level{text, nullptr, rules, end, 0, 0, 0, node, Level::Stage::start, false, false});
  }

  // Hands a finished level's or rule's result to the level now on top: to its rule when it has
  // one, else to the node's values.
  void deliver(double value) {
    Level& level = levels().back();
    if (level.rule) {
      level.received = value;
      level.has_received = true;
      return;
    }
    if (levels().size() == 1) root_values_.push_back(value);
    level.value = level.has_value ? combine_two_certainties(level.value, value) : value;
    level.has_value = true;
  }
  void deliver_nothing() {
    Level& level = levels().back();
    if (level.rule) level.has_received = false;
  }

  void step_node() {
    Level& level = levels().back();
    if (level.next != level.end) {
      level.rule = level.next++;
      level.stage = Level::Stage::start;
      return;
    }
    if (level.node != kNoNode && index_.terminal(level.node)) {
      const Evidence* answer = answer_of(level.node);
      deliver(answer ? answer->certainty : ask(level.node, level.text));
    }
    finish_node();
  }

  void finish_node() {
    auto& stack = levels();
    const Level& level = stack.back();
    if (level.node != kNoNode) scratch_->under_way[level.node] = 0;
    const std::string_view text = level.text;
    const bool has_value = level.has_value;
    const double value = level.value;
    stack.pop_back();
    io_.node_left(text, has_value ? std::optional<double>(value) : std::nullopt);
    if (stack.empty()) return;
    if (has_value)
      deliver(value);
    else
      deliver_nothing();
  }

  void step_rule() {
    Level& level = levels().back();
    const IndexedRule& indexed = *level.rule;
    const Rule& rule = *indexed.rule;
    switch (level.stage) {
      case Level::Stage::start:
        if (++rule_evaluations_ % kProgressInterval == 0) io_.progress(rule_evaluations_);
        push_stack_copies(store_, rule, indexed.kind);
        io_.rule_entered(store_.tdbvur.front());
        if (indexed.kind == ChainedKind::relational) return finish_rule(relational_value(indexed));
        level.stage = Level::Stage::first_premise;
        return open_node(indexed.premise1, rule.premise1);
      case Level::Stage::first_premise:
        if (!level.has_received) return finish_rule(std::nullopt);
        if (indexed.kind == ChainedKind::simple)
          return finish_rule(simple_rule_value(indexed.terms(), level.received));
        level.first = level.received;
        level.stage = Level::Stage::second_premise;
        return open_node(indexed.premise2, rule.premise2);
      case Level::Stage::second_premise:
        if (!level.has_received) return finish_rule(std::nullopt);
        return finish_rule(two_premise_rule_value(indexed.terms(), level.first, level.received));
    }
  }

  // The first evidence record of a terminal node, by its id.
  const Evidence* answer_of(NodeId node) {
    if (scratch_->answers_version != store_.evidence.version()) remember_answers();
    return scratch_->answers[node];
  }

  void remember_answers() {
    auto& answers = scratch_->answers;
    answers.assign(index_.size(), nullptr);
    for (const Evidence& record : store_.evidence) {
      const NodeId node = index_.find(record.node);
      if (node != kNoNode && !answers[node]) answers[node] = &record;
    }
    scratch_->answers_version = store_.evidence.version();
  }

  // Asks for a terminal node without a remembered answer. The answer handler puts the new answer
  // first, where it is the node's answer from now on; any other change makes answer_of look again.
  // text: the node's, as the level has it (in the rule just copied, so already at hand).
  double ask(NodeId node, std::string_view text) {
    const std::uint64_t before = store_.evidence.version();
    const double certainty = ask_terminal_node(store_, io_, text);
    const auto& evidence = store_.evidence;
    if (evidence.version() == before + 1 && evidence.front().node == text) {
      scratch_->answers[node] = &evidence.front();
      scratch_->answers_version = evidence.version();
    }
    return certainty;
  }

  std::optional<double> relational_value(const IndexedRule& rule) {
    io_.formula_notice();
    store_.clear_formula_stacks();
    RelationFault fault;
    auto holds = relation_value(io_, store_, rule.rule->premise1, &fault);
    io_.relation_evaluated(rule.rule->premise1, holds, fault);
    if (!holds) return std::nullopt;
    return relational_rule_value(rule.terms(), *holds);
  }

  // Unpacked here, so that the value goes on in a register: passed on as an optional, its flag
  // went through memory in pieces too small for the processor to forward at once.
  void finish_rule(std::optional<double> value) {
    finish_rule(value.has_value(), value.value_or(0.0));
  }

  // The copy of the rule is the innermost record of the rule stack until it is popped here.
  void finish_rule(bool has_value, double value) {
    const IndexedRule& rule = *levels().back().rule;
    if (has_value) {
      const Rule& copy = store_.tdbvur.front();
      store_.infer_summary.emplace_last(copy, value);
      io_.rule_value_obtained(copy, value);
      if (rule.kind == ChainedKind::relational)
        confirm_formula_questions(store_, io_, rule.rule->conclusion, value);
    }
    io_.rule_left(store_.tdbvur.front(), has_value ? std::optional<double>(value) : std::nullopt);
    pop_innermost_rule_copies(store_);
    Level& level = levels().back();
    level.rule = nullptr;
    level.has_received = false;
    if (has_value)
      deliver(value);
    else
      deliver_nothing();
  }

  FactStore& store_;
  ConsultationIo& io_;
  const RuleIndex& index_;
  std::size_t& rule_evaluations_;
  NodeScratch* scratch_;
  NodeScratch own_scratch_;
  std::vector<double> root_values_;
};

}  // namespace

std::vector<double> node_values(FactStore& store, ConsultationIo& io, std::string_view node) {
  std::size_t rule_evaluations = 0;
  return Chaining(store, io, rule_evaluations).values_of(node);
}

std::optional<double> evaluate_node(FactStore& store, ConsultationIo& io, std::string_view node) {
  std::size_t rule_evaluations = 0;
  return evaluate_node(store, io, node, rule_evaluations);
}

std::optional<double> evaluate_node(FactStore& store, ConsultationIo& io, std::string_view node,
                                    std::size_t& rule_evaluations) {
  return combine_certainties(Chaining(store, io, rule_evaluations).values_of(node));
}

double ask_terminal_node(FactStore& store, ConsultationIo& io, std::string_view node) {
  for (;;)
    if (auto certainty = process_answer(store, io, node, io.answer_for(node))) return *certainty;
}

}  // namespace vur
