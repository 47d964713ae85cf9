// The consultation of the engine's callback interface, paused at each need: the chaining runs on
// a thread of its own that waits at every question until the caller gives the answer.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/infer/consultation.h"
#include "engine/infer/explanations.h"
#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "server/consultation_engine.h"

namespace vur::server {

namespace {

// The other fields keep their defaults: each need fills in those of its kind, and publish adds the
// notices.
Step step_of(StepKind kind) {
  Step step;
  step.kind = kind;
  return step;
}

// Holds the parsed rules, from which open gives each consultation its own FactStore. It must be
// owned by a shared_ptr, as make_rule_book does, because open hands that ownership on through
// shared_from_this, and a consultation may then outlive the caller's handle to the book.
class FactRuleBook : public RuleBook, public std::enable_shared_from_this<FactRuleBook> {
 public:
  FactRuleBook(std::string_view text, const std::string& file_name) {
    parse_facts(rules_, text, file_name);
    // The indexes are built here, once, so that the copies made for consultations share them.
    how_nodes_ = how_node_list(rules_);
  }

  std::unique_ptr<Consultation> open(const EngineLimits& limits) const override;
  bool is_terminal(std::string_view node) const override { return rules_.is_terminal(node); }
  const std::vector<std::string>& how_nodes() const override { return how_nodes_; }
  std::size_t hypothesis_count() const override { return rules_.hypotesis_node.size(); }
  const FactStore& rules() const { return rules_; }

 private:
  FactStore rules_;
  std::vector<std::string> how_nodes_;
};

// The engine thread and the caller take turns: the engine runs until it publishes a step and
// waits; the caller reads the step, gives its input and waits for the next step.
class ThreadedConsultation : public Consultation, private ConsultationIo {
 public:
  ThreadedConsultation(std::shared_ptr<const FactRuleBook> book, const EngineLimits& limits)
      : book_(std::move(book)), store_(book_->rules()), limits_(limits) {}

  // An engine thread waiting in pause would sleep on and the join would not return, so it is
  // cancelled first. The join comes before the members go, since run() uses them. Without a
  // start() there is no thread to join.
  ~ThreadedConsultation() override {
    cancel();
    if (worker_.joinable()) worker_.join();
  }

  // To be called once: assigning to worker_ while it holds a running thread would end the process.
  const Step& start() override {
    worker_ = std::thread([this] { run(); });
    return wait_for_step();
  }

  const Step& answer(const NodeAnswer& answer) override {
    return give([&] { node_answer_ = answer; });
  }
  const Step& value(std::optional<double> value) override {
    return give([&] { variable_value_ = value; });
  }
  const Step& choose(FormulaChoice choice) override {
    return give([&] { formula_choice_ = choice; });
  }
  const Step& step() const override { return step_; }

  // The flag is set before the mutex is taken. The engine tests it under that mutex before it
  // sleeps, so it either sees the flag or is already asleep when the notification comes; no wakeup
  // is lost. A running engine stops at its next progress() or pause().
  void cancel() override {
    cancelled_ = true;
    std::lock_guard lock(mutex_);
    changed_.notify_all();
  }

  // Pairs hypotheses and values by position. Until evaluate_hypotheses has returned, values_ is
  // empty, so with three hypotheses and a question pending all three come back without a value.
  std::vector<HypothesisResult> results() const override {
    std::vector<HypothesisResult> out;
    std::size_t i = 0;
    for (const HypotesisNode& h : store_.hypotesis_node)
      out.push_back({std::string(h.text), i < values_.size() ? values_[i++] : std::nullopt});
    return out;
  }

  // Rule applications go first; the text of a user's answer is looked up when no rule was applied
  // to the node. Like results() and memory_use(), it takes no lock on data the engine thread works
  // with, so it belongs between steps.
  HowText how(std::string_view node) const override {
    HowText text;
    for (const auto& [rule, value] : rule_summaries_for(store_, node))
      text.applications.push_back(how_application_text(node, rule, value).lines);
    if (!text.applications.empty()) {
      text.heading = how_heading();
      return text;
    }
    text.answered = how_answer_lines(store_, node);
    return text;
  }

  // An estimate: it counts elements and string lengths, not spare capacity, and leaves out the
  // rules shared with the book.
  std::size_t memory_use() const override {
    std::size_t bytes = sizeof(*this);
    for (const Evidence& e : store_.evidence) bytes += sizeof(e) + e.node.size();
    for (const InferSummary& s : store_.infer_summary) bytes += sizeof(s);
    for (const VarValue& v : store_.varvalue) bytes += sizeof(v) + v.variable.size();
    return bytes;
  }

 private:
  // Body of the engine thread. Each way out handled here ends in publish, because the caller
  // sleeps in wait_for_step until a step arrives.
  void run() {
    try {
      values_ = evaluate_hypotheses(store_, *this);
      publish(step_of(StepKind::finished));
    } catch (const ConsultationStopped&) {
      Step stopped = step_of(StepKind::stopped);
      stopped.error = stop_reason_;
      publish(std::move(stopped));
    } catch (const std::exception& error) {
      Step stopped = step_of(StepKind::stopped);
      stopped.error = error.what();
      publish(std::move(stopped));
    }
  }

  // Caller side.
  template <typename Give>
  const Step& give(Give&& set_input) {
    {
      std::lock_guard lock(mutex_);
      set_input();
      // The turn changes under the same lock as the input, so wait_for_step below cannot take the
      // old step for the new one. Input is valid only while a step asks for it: after finished or
      // stopped no engine thread is left to give the turn back, and the wait would not end.
      engine_turn_ = true;
    }
    changed_.notify_all();
    return wait_for_step();
  }

  const Step& wait_for_step() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !engine_turn_; });
    return step_;
  }

  // Engine side.
  void publish(Step step) {
    {
      std::lock_guard lock(mutex_);
      // Notices gathered since the last step travel with this one. The clear() is needed because a
      // moved-from vector has no guaranteed contents.
      step.notices = std::move(notices_);
      notices_.clear();
      step_ = std::move(step);
      engine_turn_ = false;
    }
    changed_.notify_all();
  }

  // Publishes the step and waits for the caller's input.
  void pause(Step step) {
    publish(std::move(step));
    std::unique_lock lock(mutex_);
    // The caller may have answered between publish and this lock; the condition is tested before
    // sleeping, so that answer is not missed.
    changed_.wait(lock, [&] { return engine_turn_ || cancelled_; });
    if (cancelled_) stop("консультация прервана");
    // Each input starts a new allowance of rule evaluations for progress().
    evaluations_at_step_ = evaluations_;
  }

  // The exception carries no text, so the reason is left in stop_reason_ for run() to publish,
  // converted to CP866.
  [[noreturn]] void stop(const std::string& reason) {
    stop_reason_ = cp866::from_utf8(reason);
    throw ConsultationStopped();
  }

  // A WHY at the same need again: what it explained, or that nothing was left.
  Step need_with_why(Step step) {
    // A WHY that led to no explain_rule success before the same need came back means nothing is
    // left to explain. The flag then stays set until need_settled, while why_ keeps the
    // explanations already given, so each repeated step shows the whole list.
    if (why_pending_ && !explained_since_why_) why_exhausted_ = true;
    why_pending_ = false;
    step.why = why_;
    step.why_exhausted = why_exhausted_;
    return step;
  }

  void need_settled() {
    why_.clear();
    why_exhausted_ = false;
    why_pending_ = false;
  }

  NodeAnswer answer_for(std::string_view node) override {
    Step step = step_of(StepKind::question);
    step.node = std::string(node);
    pause(need_with_why(std::move(step)));
    // Read without the mutex: pause has returned, so it is the engine's turn and the caller who
    // wrote the answer is waiting for the next step.
    const NodeAnswer given = node_answer_;
    if (given.kind == Answer::why) {
      why_pending_ = true;
      explained_since_why_ = false;
    } else {
      need_settled();
    }
    return given;
  }

  bool explain_rule(const Rule& rule) override {
    ExplanationText text = why_text(rule);
    // An incomplete text is not kept and does not count as an explanation, so if no other rule
    // follows, the next step reports WHY as exhausted.
    if (!text.complete) return false;
    why_.push_back(std::move(text.lines));
    explained_since_why_ = true;
    return true;
  }

  void formula_notice() override {
    notices_.push_back({StepNotice::Kind::formula_questions, {}});
  }

  std::optional<double> variable_value(std::string_view name) override {
    Step step = step_of(StepKind::variable);
    step.variable = std::string(name);
    // A variable has no WHY, so this step skips need_with_why and leaves the WHY state of the
    // surrounding need as it was.
    pause(std::move(step));
    return variable_value_;
  }

  void reused_value_notice(std::string_view name) override {
    notices_.push_back({StepNotice::Kind::reused_value, std::string(name)});
  }

  FormulaChoice after_formula(std::string_view node, double value) override {
    Step step = step_of(StepKind::formula_choice);
    step.node = std::string(node);
    step.value = value;
    pause(need_with_why(std::move(step)));
    const FormulaChoice given = formula_choice_;
    if (given == FormulaChoice::why) {
      why_pending_ = true;
      explained_since_why_ = false;
    } else {
      need_settled();
    }
    return given;
  }

  // The count is a running total, compared with its value at the last input. With a limit of 100
  // and 250 evaluations at that input, 350 passes and 351 stops the consultation. A limit of 0
  // switches the check off.
  void progress(std::size_t rule_evaluations) override {
    evaluations_ = rule_evaluations;
    if (cancelled_) stop("консультация прервана");
    if (limits_.rule_evaluations_per_step != 0 &&
        evaluations_ - evaluations_at_step_ > limits_.rule_evaluations_per_step)
      stop("консультация остановлена: слишком много вычислений правил без вопроса");
  }

  std::shared_ptr<const FactRuleBook> book_;
  // This consultation's own copy, so that its evidence and summaries do not reach the book or
  // other consultations.
  FactStore store_;
  EngineLimits limits_;
  std::thread worker_;

  std::mutex mutex_;
  std::condition_variable changed_;
  // True from the beginning, so that start() waits for the first step instead of returning the
  // empty one.
  bool engine_turn_ = true;
  // Atomic because progress() reads it without the mutex.
  std::atomic<bool> cancelled_{false};
  Step step_;

  // Inputs, written by the caller under the mutex before the engine's turn.
  NodeAnswer node_answer_;
  std::optional<double> variable_value_;
  FormulaChoice formula_choice_ = FormulaChoice::next;

  // Engine thread only.
  std::vector<StepNotice> notices_;
  std::vector<std::vector<std::string>> why_;
  bool why_exhausted_ = false;
  bool why_pending_ = false;
  bool explained_since_why_ = false;
  std::size_t evaluations_ = 0;
  std::size_t evaluations_at_step_ = 0;
  std::string stop_reason_;
  std::vector<std::optional<double>> values_;
};

std::unique_ptr<Consultation> FactRuleBook::open(const EngineLimits& limits) const {
  return std::make_unique<ThreadedConsultation>(shared_from_this(), limits);
}

}  // namespace

// Throws whatever parsing throws; the book returned is const and can serve several consultations.
std::shared_ptr<const RuleBook> make_rule_book(std::string_view cp866_text,
                                               const std::string& file_name) {
  return std::make_shared<FactRuleBook>(cp866_text, file_name);
}

}  // namespace vur::server
