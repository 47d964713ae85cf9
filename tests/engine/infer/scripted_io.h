// A consultation interface that answers from a script and writes down what the engine asked and
// told, in order, for tests of the engine without a screen.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/seam/consultation_io.h"
#include "platform/real_text.h"

namespace vur::test {

class ScriptedIo : public ConsultationIo {
 public:
  // The answers a node gets, one per question (a why asks again).
  std::map<std::string, std::deque<NodeAnswer>> answers;
  // The values of variables, one per question; none stands for an answer that is not a number.
  std::map<std::string, std::deque<std::optional<double>>> variables;
  // The choices after relational rules, in order; "next" once they run out.
  std::deque<FormulaChoice> formula_choices;
  // Rules that cannot be explained (by conclusion).
  std::vector<std::string> unexplainable;
  // What happened: "ask N", "why C" (the conclusion of the explained rule), "notice", "var x",
  // "reuse x", "after N v", "value C v", "progress n".
  std::vector<std::string> log;
  std::function<void(std::size_t)> on_progress;

  NodeAnswer answer_for(std::string_view node) override {
    log.push_back("ask " + std::string(node));
    auto it = answers.find(std::string(node));
    if (it == answers.end() || it->second.empty())
      throw std::logic_error("no scripted answer for " + std::string(node));
    const NodeAnswer answer = it->second.front();
    it->second.pop_front();
    return answer;
  }
  bool explain_rule(const Rule& rule) override {
    for (const auto& c : unexplainable)
      if (c == rule.conclusion) return false;
    log.push_back("why " + rule.conclusion);
    return true;
  }
  void formula_notice() override { log.push_back("notice"); }
  std::optional<double> variable_value(std::string_view name) override {
    log.push_back("var " + std::string(name));
    auto it = variables.find(std::string(name));
    if (it == variables.end() || it->second.empty())
      throw std::logic_error("no scripted value for " + std::string(name));
    const auto value = it->second.front();
    it->second.pop_front();
    return value;
  }
  void reused_value_notice(std::string_view name) override { log.push_back("reuse " + std::string(name)); }
  FormulaChoice after_formula(std::string_view node, double value) override {
    log.push_back("after " + std::string(node) + " " + real_to_text(value));
    if (formula_choices.empty()) return FormulaChoice::next;
    const FormulaChoice choice = formula_choices.front();
    formula_choices.pop_front();
    return choice;
  }
  void rule_value_obtained(const Rule& rule, double value) override {
    log.push_back("value " + rule.conclusion + " " + real_to_text(value));
  }
  void progress(std::size_t rule_evaluations) override {
    log.push_back("progress " + std::to_string(rule_evaluations));
    if (on_progress) on_progress(rule_evaluations);
  }

  // The log without the entries of the given kinds ("value", "progress", ...).
  std::vector<std::string> log_without(const std::vector<std::string>& kinds) const {
    std::vector<std::string> out;
    for (const auto& entry : log) {
      bool skip = false;
      for (const auto& kind : kinds)
        if (entry.rfind(kind + " ", 0) == 0 || entry == kind) skip = true;
      if (!skip) out.push_back(entry);
    }
    return out;
  }
};

inline NodeAnswer yes() {
  return NodeAnswer{Answer::yes};
}
inline NodeAnswer no() {
  return NodeAnswer{Answer::no};
}
inline NodeAnswer why() {
  return NodeAnswer{Answer::why};
}
inline NodeAnswer cf(double value) {
  return NodeAnswer{Answer::certainty, value};
}

}  // namespace vur::test
