// The server's consultations are the seam's sessions over one shared rule set per version.
#include "engine/infer/consultation.h"
#include "engine/infer/explanations.h"
#include "engine/kb/rul_file.h"
#include "seam/consultation_session.h"
#include "server/consultation_engine.h"

namespace vur::server {

namespace {

// Any value without a case of its own ends as stopped, so a consultation never appears to wait for
// input of an unknown kind.
StepKind step_kind(NeedKind kind) {
  switch (kind) {
    case NeedKind::question:
      return StepKind::question;
    case NeedKind::variable:
      return StepKind::variable;
    case NeedKind::formula_choice:
      return StepKind::formula_choice;
    case NeedKind::finished:
      return StepKind::finished;
    case NeedKind::stopped:
      break;
  }
  return StepKind::stopped;
}

// One consultation, driven through its session. Each call that moves it on goes to session_, and
// take() copies the answer into step_. The references returned all point to that one member, so
// the next such call overwrites what an earlier one returned.
class SessionConsultation : public Consultation {
 public:
  SessionConsultation(std::shared_ptr<const RuleSet> rules, const EngineLimits& limits)
      : session_(std::move(rules), {limits.memory_bytes, limits.rule_evaluations_per_step}) {}

  const Step& start() override { return take(session_.start()); }
  const Step& answer(const NodeAnswer& answer) override { return take(session_.answer(answer)); }
  const Step& value(std::optional<double> value) override { return take(session_.value(value)); }
  const Step& choose(FormulaChoice choice) override { return take(session_.choose(choice)); }
  const Step& step() const override { return step_; }
  // Does not pass through take(), so step() goes on giving the step from before the cancel.
  void cancel() override { session_.cancel(); }

  // Pairs hypotheses and values by position, in the order of the rule tables. The list of values
  // may be shorter: with three hypotheses and one value, the last two are reported without a
  // value.
  std::vector<HypothesisResult> results() const override {
    std::vector<HypothesisResult> out;
    const auto& values = session_.hypothesis_values();
    std::size_t i = 0;
    for (const HypotesisNode& h : session_.rule_tables().hypotesis_node) {
      out.push_back({std::string(h.text), i < values.size() ? values[i] : std::nullopt});
      ++i;
    }
    return out;
  }

  // Rules that were applied to the node come first: one block of lines for each, under a heading.
  // Only when there are none is the node explained by the answer given for it, and the heading is
  // then not set.
  HowText how(std::string_view node) const override {
    HowText text;
    for (const auto& [rule, value] : rule_summaries_for(session_.tables(), node))
      text.applications.push_back(how_application_text(node, rule, value).lines);
    if (!text.applications.empty()) {
      text.heading = how_heading();
      return text;
    }
    text.answered = how_answer_lines(session_.rule_tables(), session_.tables(), node);
    return text;
  }

  std::size_t memory_use() const override { return sizeof(*this) + session_.memory_use(); }

 private:
  // step_ is reused from call to call, so each field is assigned anew and the notices are cleared
  // first; otherwise those of earlier steps would pile up.
  const Step& take(const Need& need) {
    step_.kind = step_kind(need.kind);
    step_.node = need.node;
    step_.variable = need.variable;
    step_.value = need.value;
    step_.why = need.why;
    step_.why_exhausted = need.why_exhausted;
    step_.notices.clear();
    for (const SessionNotice& n : need.notices)
      step_.notices.push_back({n.kind == SessionNotice::Kind::formula_questions
                                   ? StepNotice::Kind::formula_questions
                                   : StepNotice::Kind::reused_value,
                               n.variable});
    step_.error = need.error;
    return step_;
  }

  ConsultationSession session_;
  Step step_;
};

// A rule set parsed once and constant from then on. Every consultation opened from it is handed
// the same shared pointer, so opening one copies no rules.
class SessionRuleBook : public RuleBook {
 public:
  // The facts are moved into the shared rule set, so store must not be used after that. The list
  // of nodes is worked out once here, as the rules no longer change.
  SessionRuleBook(std::string_view text, const std::string& file_name) {
    FactStore store;
    parse_facts(store, text, file_name);
    rules_ = share_rule_set(std::move(store));
    how_nodes_ = how_node_list(rules_->tables());
  }

  std::unique_ptr<Consultation> open(const EngineLimits& limits) const override {
    return std::make_unique<SessionConsultation>(rules_, limits);
  }
  // An unknown node gives kNoNode, which must not be used to query the index; the answer is then
  // false.
  bool is_terminal(std::string_view node) const override {
    const NodeId id = rules_->index().find(node);
    return id != kNoNode && rules_->index().terminal(id);
  }
  const std::vector<std::string>& how_nodes() const override { return how_nodes_; }
  std::size_t hypothesis_count() const override {
    return rules_->tables().hypotesis_node.size();
  }

 private:
  std::shared_ptr<const RuleSet> rules_;
  std::vector<std::string> how_nodes_;
};

}  // namespace

std::shared_ptr<const RuleBook> make_rule_book(std::string_view cp866_text,
                                               const std::string& file_name) {
  return std::make_shared<SessionRuleBook>(cp866_text, file_name);
}

}  // namespace vur::server
