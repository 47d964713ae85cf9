#include "cli/consult_answers_ahead.h"

#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/formula_variables.h"
#include "cli/input_files.h"

namespace vur::cli {

namespace {

// fn run on a thread of its own, or here and now when no thread can be had.
template <class Fn>
auto started(Fn fn) -> std::future<decltype(fn())> {
  try {
    return std::async(std::launch::async, fn);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::move(fn));
  }
}

std::vector<NodeId> hypothesis_ids(const FactStore& store, const RuleIndex& index) {
  std::vector<std::string_view> texts;
  texts.reserve(store.hypotesis_node.size());
  for (const HypotesisNode& h : store.hypotesis_node) texts.push_back(h.text.view());
  std::vector<NodeId> ids(texts.size());
  index.find_all(texts, ids);
  return ids;
}

}  // namespace

AnswersAhead::AnswersAhead(const std::string& name, std::istream& in) : name_(name), in_(in) {
  // Standard input is read by the thread that reads the rest of it.
  if (name_ != kStandardInput) lines_ = started([this] { return read_answer_lines(name_, in_); });
}

AnswersAhead::~AnswersAhead() {
  if (lines_.valid()) lines_.wait();
}

AnswersFile AnswersAhead::take(const FactStore& store) {
  // The formulas are read while the rule index is built, and the hypotheses looked up while the
  // answers are matched: neither changes what the other reads. (A future of std::async waits for
  // its thread when it goes, so that none outlives this call.)
  std::future<FormulaFacts> formulas = started([&store] { return formula_facts(store); });
  const RuleIndex& index = store.rule_index();
  std::future<std::vector<NodeId>> hypotheses =
      started([&store, &index] { return hypothesis_ids(store, index); });
  AnswerLines lines = lines_.valid() ? lines_.get() : read_answer_lines(name_, in_);
  FormulaFacts found = formulas.get();
  AnswersFile file(std::move(lines), store, std::move(found.variables));
  aids_.relation_forms = std::move(found.forms);
  aids_.hypothesis_ids = hypotheses.get();
  return file;
}

ConsultationAids AnswersAhead::aids() {
  return std::move(aids_);
}

}  // namespace vur::cli
