/*
 * Runs a consultation in steps for a caller that supplies the answers between calls. Starting or
 * answering drives the run until it needs something, and the session's single Need then describes
 * it; notices and WHY texts get there through a recorder while the run works. An answer that does
 * not fit the open need changes nothing and returns that need. A stop empties the consultation's
 * tables and is final, as no later call goes on from it.
 */
#include "seam/consultation_session.h"

#include <new>
#include <stdexcept>

#include "engine/infer/consultation_run.h"
#include "engine/infer/explanations.h"
#include "platform/cp866.h"

namespace vur {

namespace {

// What the run tells on its way, kept for the next need. The run never asks it anything.
class NeedRecorder final : public ConsultationIo {
 public:
  explicit NeedRecorder(Need& need) : need_(need) {}

  // Answers reach the run through its answer, give_value and choose calls, so a request arriving
  // here is a programming error and throws.
  NodeAnswer answer_for(std::string_view) override { throw std::logic_error("answer_for"); }
  std::optional<double> variable_value(std::string_view) override {
    throw std::logic_error("variable_value");
  }
  FormulaChoice after_formula(std::string_view, double) override {
    throw std::logic_error("after_formula");
  }

  bool explain_rule(const Rule& rule) override {
    ExplanationText text = why_text(rule);
    // An empty text adds no level, which is how why_step_taken notices that nothing was left to
    // explain. An incomplete text is still kept, though the result is false.
    if (text.lines.empty()) return false;
    need_.why.push_back(std::move(text.lines));
    return text.complete;
  }
  void formula_notice() override {
    need_.notices.push_back(SessionNotice{SessionNotice::Kind::formula_questions, {}});
  }
  void reused_value_notice(std::string_view name) override {
    need_.notices.push_back(SessionNotice{SessionNotice::Kind::reused_value, std::string(name)});
  }

 private:
  Need& need_;
};

std::string stop_text(StopReason reason) {
  switch (reason) {
    case StopReason::cancelled:
      return "Консультация отменена"_cp;
    case StopReason::memory:
      return "Консультация прервана: для поиска решения не хватает памяти"_cp;
    case StopReason::rule_evaluations:
      return "Консультация прервана: слишком много вычислений правил до следующего вопроса"_cp;
    case StopReason::none:
      break;
  }
  return {};
}

}  // namespace

struct ConsultationSession::Impl {
  // The rule set is declared before the tables, so it outlives their borrowed texts.
  Impl(std::shared_ptr<const RuleSet> shared, SessionLimits limits)
      : rules(std::move(shared)),
        view(rules->view()),
        tables(own_tables),
        recorder(need),
        run(view, tables, recorder,
            RunLimits{&cancelled, limits.memory_bytes, limits.rule_evaluations_per_step}) {}
  // The store must outlive the session: tables refers to the store's own tables, not to a copy,
  // and a stop clears the consultation state there.
  Impl(FactStore& store, SessionLimits limits)
      : view(store.rule_set_view()),
        tables(store),
        recorder(need),
        run(view, tables, recorder,
            RunLimits{&cancelled, limits.memory_bytes, limits.rule_evaluations_per_step}) {}

  // Runs to the next need and describes it; a fresh need keeps nothing of the last one.
  const Need& go_on() {
    // WHY levels belong to one need, so they go before the run moves on. Notices are not cleared
    // here, because taking the answer may already have added some.
    need.why.clear();
    need.why_exhausted = false;
    // Only a failed allocation becomes a stop; any other exception passes through to the caller.
    try {
      run.run();
    } catch (const std::bad_alloc&) {
      // The run's own records could not grow: the session ends, the others go on.
      return stop_for(StopReason::memory);
    }
    return describe();
  }
  const Need& describe() {
    switch (run.need()) {
      case RunNeed::question:
        need.kind = NeedKind::question;
        need.node = std::string(run.question_node());
        break;
      case RunNeed::variable:
        need.kind = NeedKind::variable;
        need.variable = run.variable();
        break;
      case RunNeed::formula_choice:
        need.kind = NeedKind::formula_choice;
        need.node = std::string(run.formula_node());
        need.value = run.formula_certainty();
        break;
      case RunNeed::finished:
        need.kind = NeedKind::finished;
        break;
      case RunNeed::stopped:
        return stop_for(run.stop_reason());
    }
    return need;
  }
  const Need& stop_for(StopReason reason) {
    // Only the first stop empties the tables. After a cancel the node, variable and value of the
    // open need stay in place, so a reader must go by kind.
    if (need.kind != NeedKind::stopped) {
      tables.clear_consultation_state();
      tables.clear_formula_stacks();
    }
    need.kind = NeedKind::stopped;
    need.error = stop_text(reason);
    return need;
  }
  // Clears what the last need said before the answer to it runs on.
  void meet_need() {
    // The WHY texts are left to go_on, which start passes through too.
    need.notices.clear();
    need.node.clear();
    need.variable.clear();
    need.value = 0;
  }
  // A WHY at the open need: one more level, or none left.
  const Need& why_step_taken(std::size_t levels_before) {
    // With 2 levels before the step and still 2 after it, nothing was added and the explanations
    // are exhausted.
    need.why_exhausted = need.why.size() == levels_before;
    return need;
  }
  bool cancelled_now() {
    // Relaxed order is enough, as the flag carries no other data with it. The stop itself is made
    // here, in the answering call, and not in cancel.
    if (!cancelled.load(std::memory_order_relaxed)) return false;
    stop_for(StopReason::cancelled);
    return true;
  }

  // The order of the members matters: view is read from rules, and run is given view, tables,
  // recorder and the address of cancelled, so it is built after them and destroyed before them.
  std::shared_ptr<const RuleSet> rules;  // null for a session over a store's own tables
  RuleSetView view;
  ConsultationTables own_tables;
  ConsultationTables& tables;
  Need need;
  NeedRecorder recorder;
  std::atomic<bool> cancelled{false};
  ConsultationRun run;
  bool started = false;
};

ConsultationSession::ConsultationSession(std::shared_ptr<const RuleSet> rules, SessionLimits limits)
    : impl_(std::make_unique<Impl>(std::move(rules), limits)) {}

ConsultationSession::ConsultationSession(FactStore& store, SessionLimits limits)
    : impl_(std::make_unique<Impl>(store, limits)) {}

ConsultationSession::~ConsultationSession() = default;

const Need& ConsultationSession::start() {
  // A repeated start returns the current need and does not begin again.
  if (impl_->started) return impl_->need;
  impl_->started = true;
  impl_->run.begin_consultation();
  return impl_->go_on();
}

const Need& ConsultationSession::answer(const NodeAnswer& answer) {
  Impl& s = *impl_;
  // The kind is tested before the cancel flag, so a finished session stays finished and keeps its
  // tables even if cancel comes afterwards.
  if (s.need.kind != NeedKind::question || s.cancelled_now()) return s.need;
  if (answer.kind == Answer::why) {
    // WHY leaves the question open: neither meet_need nor go_on runs, so the levels pile up until
    // a real answer. The count is taken first because the recorder adds to the same list during
    // the call.
    const std::size_t before = s.need.why.size();
    s.run.answer(answer);
    return s.why_step_taken(before);
  }
  s.meet_need();
  s.run.answer(answer);
  return s.go_on();
}

const Need& ConsultationSession::value(std::optional<double> value) {
  Impl& s = *impl_;
  if (s.need.kind != NeedKind::variable || s.cancelled_now()) return s.need;
  // Must precede give_value, or notices recorded while the run takes the value would be wiped.
  s.meet_need();
  s.run.give_value(value);
  return s.go_on();
}

const Need& ConsultationSession::choose(FormulaChoice choice) {
  Impl& s = *impl_;
  if (s.need.kind != NeedKind::formula_choice || s.cancelled_now()) return s.need;
  // Handled like WHY at a question: the formula choice stays open and one level is added, if there
  // is one.
  if (choice == FormulaChoice::why) {
    const std::size_t before = s.need.why.size();
    s.run.choose(choice);
    return s.why_step_taken(before);
  }
  s.meet_need();
  s.run.choose(choice);
  return s.go_on();
}

const Need& ConsultationSession::need() const {
  // It is the same object each time, so the next step overwrites what an earlier reference showed.
  return impl_->need;
}

void ConsultationSession::cancel() {
  // Only sets the flag and does not touch the need, so another thread may call it during a step.
  // The run holds the flag's address, and the next fitting answer checks it too.
  impl_->cancelled.store(true, std::memory_order_relaxed);
}

const std::vector<std::optional<double>>& ConsultationSession::hypothesis_values() const {
  return impl_->run.hypothesis_values();
}

const ConsultationTables& ConsultationSession::tables() const {
  return impl_->tables;
}

const RuleTables& ConsultationSession::rule_tables() const {
  return impl_->view.tables;
}

std::size_t ConsultationSession::memory_use() const {
  // Capacity rather than size, since a cleared string can keep its buffer.
  return sizeof(Impl) + impl_->tables.record_bytes() + impl_->run.memory_bytes() +
         impl_->need.node.capacity() + impl_->need.variable.capacity();
}

}  // namespace vur
