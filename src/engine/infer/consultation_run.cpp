#include "engine/infer/consultation_run.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

#include "engine/infer/answers.h"
#include "engine/infer/certainty_math.h"
#include "engine/infer/internal/rule_stack.h"

namespace vur {

namespace {

void prefetch_rule(const Rule& rule) {
  const char* at = reinterpret_cast<const char*>(&rule);
  for (std::size_t line = 0; line < sizeof(Rule); line += 64) __builtin_prefetch(at + line);
}

}  // namespace

// One node under evaluation, with the rule of it that is under evaluation now. The chaining runs
// on a stack of these instead of the call stack, so that the depth of a rule chain is limited by
// memory only and the run can stop between any two steps. A step either opens a level above and
// returns, or finishes the top level and hands its result to the level below.
struct ConsultationRun::Level {
  enum class Stage : std::uint8_t { start, first_premise, second_premise, formula, choice };
  std::string_view text;    // the node's text, in the rule set or the caller's
  const IndexedRule* rule;  // the rule under evaluation; null between two rules
  const IndexedRule* next;  // the node's rules still to use, in their order of use
  const IndexedRule* end;
  double value;     // the node's values folded so far, when has_value
  double first;     // premise 1 of a two-premise rule; a relational rule's value at its choice
  double received;  // the premise value that came back last, when has_received
  NodeId node;      // kNoNode for a text that no rule or terminal node names
  Stage stage;
  bool has_value;
  bool has_received;
};

ConsultationRun::ConsultationRun(RuleSetView rules, ConsultationTables& state, ConsultationIo& sink,
                                 RunLimits limits)
    : rules_(rules), state_(state), sink_(sink), limits_(limits) {
  if (limits.dense) {
    under_way_.make_dense(rules.index.size());
    answers_.make_dense(rules.index.size());
  }
}

ConsultationRun::~ConsultationRun() = default;

void ConsultationRun::begin_consultation() {
  leave_levels();
  // The last consultation's summary goes newest record first, while those are still in the cache;
  // oldest first, from memory long since left, made a large consultation a tenth slower.
  while (!state_.infer_summary.empty()) state_.infer_summary.remove_last();
  state_.clear_consultation_state();
  state_.clear_formula_stacks();
  whole_consultation_ = true;
  keep_root_values_ = false;
  hypothesis_ = 0;
  hypotheses_.clear();
  rule_evaluations_ = 0;
  need_ = RunNeed::finished;
  stop_ = StopReason::none;
  waiting_ = false;
}

void ConsultationRun::take_hypothesis_ids(std::vector<NodeId> ids) {
  hypothesis_ids_ = std::move(ids);
}

void ConsultationRun::take_relation_forms(RelationForms forms) {
  relation_forms_ = std::move(forms);
}

void ConsultationRun::begin_node(std::string_view node, std::size_t rule_evaluations) {
  leave_levels();
  whole_consultation_ = false;
  keep_root_values_ = true;
  root_values_.clear();
  root_value_.reset();
  rule_evaluations_ = rule_evaluations;
  need_ = RunNeed::finished;
  stop_ = StopReason::none;
  waiting_ = false;
  open_node(rules_.index.find(node), node);
}

RunNeed ConsultationRun::run() {
  if (waiting_) return need_;
  if (limits_.cancelled && limits_.cancelled->load(std::memory_order_relaxed)) {
    stop(StopReason::cancelled);
    return need_;
  }
  step_start_ = rule_evaluations_;
  while (!waiting_) {
    if (levels_.empty()) {
      if (whole_consultation_ && hypothesis_ < rules_.tables.hypotesis_node.size()) {
        open_hypothesis();
        continue;
      }
      need_ = RunNeed::finished;
      break;
    }
    if (levels_.back().rule)
      step_rule();
    else
      step_node();
  }
  return need_;
}

// The hypotheses of a large rule set are looked up a batch at a time: the lookups of a large index
// mostly wait for memory, and in a batch they wait side by side. Ids taken ahead are read so too.
void ConsultationRun::open_hypothesis() {
  const auto& table = rules_.tables.hypotesis_node;
  if (table.size() < kHypothesisBatch && hypothesis_ids_.size() != table.size()) {
    const Text& text = table[hypothesis_++].text;
    return open_node(rules_.index.find(text), text);
  }
  const std::size_t slot = hypothesis_ % kHypothesisBatch;
  if (slot == 0) look_up_hypotheses();
  ++hypothesis_;
  open_node(next_hypothesis_ids_[slot], next_hypotheses_[slot]);
}

void ConsultationRun::look_up_hypotheses() {
  const auto& table = rules_.tables.hypotesis_node;
  const std::size_t n = std::min(kHypothesisBatch, table.size() - hypothesis_);
  next_hypotheses_.resize(kHypothesisBatch);
  next_hypothesis_ids_.resize(kHypothesisBatch);
  auto it = table.iterator_at(hypothesis_);
  for (std::size_t i = 0; i < n; ++i, ++it) next_hypotheses_[i] = it->text.view();
  if (hypothesis_ids_.size() == table.size()) {
    std::copy_n(hypothesis_ids_.begin() + static_cast<std::ptrdiff_t>(hypothesis_), n,
                next_hypothesis_ids_.begin());
    return;
  }
  rules_.index.find_all(std::span<const std::string_view>(next_hypotheses_.data(), n),
                        std::span<NodeId>(next_hypothesis_ids_.data(), n));
}

void ConsultationRun::open_node(NodeId node, std::string_view text) {
  const IndexedRule* rules = nullptr;
  const IndexedRule* end = nullptr;
  if (node != kNoNode) {
    // A terminal node's answer is looked for once its record is read: both are fetched at once.
    answers_.prefetch(node);
    if (!under_way_.insert(node)) {
      sink_.node_under_way(text);
      return deliver_nothing();
    }
    const auto span = rules_.index.rules(node);
    rules = span.data();
    end = rules + span.size();
  }
  sink_.node_entered(text);
  levels_.push_back(
      Level{text, nullptr, rules, end, 0, 0, 0, node, Level::Stage::start, false, false});
}

// Hands a finished level's or rule's result to the level now on top: to its rule when it has
// one, else to the node's values.
void ConsultationRun::deliver(double value) {
  Level& level = levels_.back();
  if (level.rule) {
    level.received = value;
    level.has_received = true;
    return;
  }
  if (keep_root_values_ && levels_.size() == 1) root_values_.push_back(value);
  level.value = level.has_value ? combine_two_certainties(level.value, value) : value;
  level.has_value = true;
}

void ConsultationRun::deliver_nothing() {
  Level& level = levels_.back();
  if (level.rule) level.has_received = false;
}

void ConsultationRun::step_node() {
  Level& level = levels_.back();
  if (level.next != level.end) {
    level.rule = level.next++;
    level.stage = Level::Stage::start;
    // The node's next rule is read after this one's premises: its record is fetched meanwhile.
    if (level.next != level.end) prefetch_rule(*level.next->rule);
    return;
  }
  if (level.node != kNoNode && rules_.index.terminal(level.node)) {
    if (const double* answer = answer_of(level.node)) {
      deliver(*answer);
    } else {
      question_ = level.text;
      need_ = RunNeed::question;
      waiting_ = true;
      return;
    }
  }
  finish_node();
}

NodeId ConsultationRun::question_id() const {
  return need_ == RunNeed::question ? levels_.back().node : kNoNode;
}

void ConsultationRun::answer(const NodeAnswer& given) {
  if (need_ != RunNeed::question || !waiting_) return;
  const NodeId node = levels_.back().node;
  const std::uint64_t before = state_.evidence.version();
  const auto certainty = process_answer(state_, sink_, question_, given);
  if (!certainty) return;  // a WHY step: the question stays open
  // The answer handler put the new answer first, where it is the node's answer from now on; any
  // other change makes answer_of look again.
  const auto& evidence = state_.evidence;
  if (evidence.version() == before + 1 && answers_version_ == before) {
    answers_.insert(node, *certainty);
    answers_version_ = evidence.version();
  }
  waiting_ = false;
  deliver(*certainty);
  finish_node();
}

void ConsultationRun::finish_node() {
  const Level& level = levels_.back();
  if (level.node != kNoNode) under_way_.erase(level.node);
  const std::string_view text = level.text;
  const bool has_value = level.has_value;
  const double value = level.value;
  levels_.pop_back();
  sink_.node_left(text, has_value ? std::optional<double>(value) : std::nullopt);
  if (levels_.empty()) {
    root_value_ = has_value ? std::optional<double>(value) : std::nullopt;
    if (whole_consultation_) {
      if (has_value) state_.danswer.add_last(Danswer{std::string(text), value});
      hypotheses_.push_back(root_value_);
    }
    return;
  }
  if (has_value)
    deliver(value);
  else
    deliver_nothing();
}

void ConsultationRun::step_rule() {
  Level& level = levels_.back();
  const IndexedRule& indexed = *level.rule;
  const Rule& rule = *indexed.rule;
  switch (level.stage) {
    case Level::Stage::start:
      if (!count_rule_evaluation()) return;
      push_stack_copies(state_, rule, indexed.kind);
      sink_.rule_entered(state_.tdbvur.front());
      if (indexed.kind == ChainedKind::relational) {
        sink_.formula_notice();
        state_.clear_formula_stacks();
        if (limits_.dense)
          relation_.emplace(relation_forms_.of(rules_.tables, state_, rule.premise1));
        else
          relation_.emplace(rules_.tables, state_, rule.premise1);
        level.stage = Level::Stage::formula;
        return;
      }
      level.stage = Level::Stage::first_premise;
      return open_node(indexed.premise1, rule.premise1);
    case Level::Stage::first_premise:
      if (!level.has_received) return finish_rule(false, 0);
      if (indexed.kind == ChainedKind::simple) {
        const auto value = simple_rule_value(indexed.terms(), level.received);
        return finish_rule(value.has_value(), value.value_or(0.0));
      }
      level.first = level.received;
      level.stage = Level::Stage::second_premise;
      return open_node(indexed.premise2, rule.premise2);
    case Level::Stage::second_premise: {
      if (!level.has_received) return finish_rule(false, 0);
      const auto value = two_premise_rule_value(indexed.terms(), level.first, level.received);
      return finish_rule(value.has_value(), value.value_or(0.0));
    }
    case Level::Stage::formula:
      return step_formula();
    case Level::Stage::choice:
      return;  // waits for choose()
  }
}

void ConsultationRun::step_formula() {
  if (relation_->run(sink_, state_)) {
    need_ = RunNeed::variable;
    waiting_ = true;
    return;
  }
  const IndexedRule& indexed = *levels_.back().rule;
  const auto holds = relation_->holds();
  sink_.relation_evaluated(indexed.rule->premise1, holds,
                           holds ? RelationFault{} : relation_->fault());
  relation_.reset();
  if (!holds) return finish_rule(false, 0);
  const auto value = relational_rule_value(indexed.terms(), *holds);
  finish_rule(value.has_value(), value.value_or(0.0));
}

const std::string& ConsultationRun::variable() const {
  static const std::string kNone;
  return relation_ ? relation_->asked_for() : kNone;
}

void ConsultationRun::give_value(std::optional<double> value) {
  if (need_ != RunNeed::variable || !waiting_) return;
  relation_->give(state_, value);
  waiting_ = false;
}

bool ConsultationRun::count_rule_evaluation() {
  ++rule_evaluations_;
  if (limits_.rule_evaluations_per_step &&
      rule_evaluations_ - step_start_ > limits_.rule_evaluations_per_step) {
    stop(StopReason::rule_evaluations);
    return false;
  }
  if (rule_evaluations_ % kProgressInterval == 0) {
    if (limits_.cancelled && limits_.cancelled->load(std::memory_order_relaxed)) {
      stop(StopReason::cancelled);
      return false;
    }
    if (limits_.memory_bytes && state_.estimated_bytes() + memory_bytes() > limits_.memory_bytes) {
      stop(StopReason::memory);
      return false;
    }
    sink_.progress(rule_evaluations_);
  }
  return true;
}

// The copy of the rule is the innermost record of the rule stack until it is popped here.
void ConsultationRun::finish_rule(bool has_value, double value) {
  Level& level = levels_.back();
  if (has_value) {
    const Rule& copy = state_.tdbvur.front();
    state_.infer_summary.emplace_last(copy, value);
    sink_.rule_value_obtained(copy, value);
    if (level.rule->kind == ChainedKind::relational) {
      level.first = value;
      level.stage = Level::Stage::choice;
      need_ = RunNeed::formula_choice;
      waiting_ = true;
      return;
    }
  }
  leave_rule(has_value, value);
}

void ConsultationRun::leave_rule(bool has_value, double value) {
  sink_.rule_left(state_.tdbvur.front(), has_value ? std::optional<double>(value) : std::nullopt);
  pop_innermost_rule_copies(state_);
  Level& level = levels_.back();
  level.rule = nullptr;
  level.has_received = false;
  if (has_value)
    deliver(value);
  else
    deliver_nothing();
}

std::string_view ConsultationRun::formula_node() const {
  return need_ == RunNeed::formula_choice ? std::string_view(levels_.back().rule->rule->conclusion)
                                          : std::string_view{};
}

double ConsultationRun::formula_certainty() const {
  return need_ == RunNeed::formula_choice ? levels_.back().first : 0.0;
}

void ConsultationRun::choose(FormulaChoice choice) {
  if (need_ != RunNeed::formula_choice || !waiting_) return;
  if (choice == FormulaChoice::why) return why_step(state_, sink_);
  restore_rule_stack(state_);
  waiting_ = false;
  leave_rule(true, levels_.back().first);
}

// The first evidence record of a terminal node, by its id.
const double* ConsultationRun::answer_of(NodeId node) {
  if (answers_version_ != state_.evidence.version()) remember_answers();
  return answers_.find(node);
}

void ConsultationRun::remember_answers() {
  answers_.clear();
  for (const Evidence& record : state_.evidence) {
    const NodeId node = rules_.index.find(record.node);
    if (node != kNoNode) answers_.insert(node, record.certainty);
  }
  answers_version_ = state_.evidence.version();
}

void ConsultationRun::stop(StopReason reason) {
  leave_levels();
  state_.clear_consultation_state();
  state_.clear_formula_stacks();
  stop_ = reason;
  need_ = RunNeed::stopped;
  waiting_ = true;
}

void ConsultationRun::leave_levels() {
  levels_.clear();
  under_way_.clear();
  relation_.reset();
}

std::size_t ConsultationRun::memory_bytes() const {
  return levels_.capacity() * sizeof(Level) + under_way_.memory_bytes() + answers_.memory_bytes() +
         hypotheses_.capacity() * sizeof(std::optional<double>) +
         next_hypotheses_.capacity() * sizeof(std::string_view) +
         (next_hypothesis_ids_.capacity() + hypothesis_ids_.capacity()) * sizeof(NodeId) +
         root_values_.capacity() * sizeof(double) + relation_forms_.memory_bytes();
}

void drive_to_end(ConsultationRun& run, ConsultationIo& io, ConsultationTables& state,
                  const AnswerByNode* answer_by_node) {
  try {
    for (;;) {
      switch (run.run()) {
        case RunNeed::question:
          run.answer(answer_by_node ? (*answer_by_node)(run.question_id(), run.question_node())
                                    : io.answer_for(run.question_node()));
          break;
        case RunNeed::variable:
          run.give_value(io.variable_value(run.variable()));
          break;
        case RunNeed::formula_choice:
          run.choose(io.after_formula(run.formula_node(), run.formula_certainty()));
          break;
        case RunNeed::finished:
        case RunNeed::stopped:
          return;
      }
    }
  } catch (const ConsultationStopped&) {
    state.clear_consultation_state();
    state.clear_formula_stacks();
    throw;
  }
}

}  // namespace vur
