// Answers for a consultation run again: every question from the answers recorded in the run
// before (but one turned round, when asked for), and every variable from its recorded values in
// the order they were given; explains nothing and shows nothing.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cli/consult_answers.h"
#include "cli/consult_line_io.h"
#include "engine/seam/consultation_io.h"

namespace vur::cli {

class ReplayIo final : public ConsultationIo {
 public:
  using VariableAnswers = std::unordered_map<std::string, std::vector<std::optional<double>>>;

  ReplayIo(const std::unordered_map<std::string, NodeAnswer>& recorded,
           const VariableAnswers& variables, const AnswersFile& answers,
           const AskedQuestion& turned)
      : recorded_(recorded), variables_(variables), answers_(answers), turned_(turned) {}

  NodeAnswer answer_for(std::string_view node_text) override {
    const std::string node(node_text);
    if (node == turned_.node) return NodeAnswer{turned_.answer, turned_.certainty};
    if (auto it = recorded_.find(node); it != recorded_.end()) return it->second;
    if (asked_new_.insert(node).second) new_questions_.push_back(node);
    if (auto answer = answers_.node_answer(node)) return *answer;
    return NodeAnswer{Answer::certainty, 0.0};
  }
  bool explain_rule(const Rule&) override { return true; }
  void formula_notice() override {}
  std::optional<double> variable_value(std::string_view name_text) override {
    const std::string name(name_text);
    const std::size_t asked = asked_variables_[name]++;
    if (auto it = variables_.find(name); it != variables_.end() && asked < it->second.size())
      return it->second[asked];
    return answers_.variable(name);
  }
  void reused_value_notice(std::string_view) override {}
  FormulaChoice after_formula(std::string_view, double) override { return FormulaChoice::next; }

  std::vector<std::string> take_new_questions() { return std::move(new_questions_); }

 private:
  const std::unordered_map<std::string, NodeAnswer>& recorded_;
  const VariableAnswers& variables_;
  const AnswersFile& answers_;
  const AskedQuestion& turned_;
  std::unordered_map<std::string, std::size_t> asked_variables_;
  std::unordered_set<std::string> asked_new_;
  std::vector<std::string> new_questions_;
};

// The answers of a run as ReplayIo takes them.
std::unordered_map<std::string, NodeAnswer> recorded_answers(
    const std::vector<AskedQuestion>& questions);
ReplayIo::VariableAnswers recorded_values(const std::vector<AskedVariable>& variables);

}  // namespace vur::cli
