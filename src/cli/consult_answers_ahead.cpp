#include "cli/consult_answers_ahead.h"

#include <set>
#include <system_error>
#include <utility>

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

}  // namespace

AnswersAhead::AnswersAhead(const std::string& name, std::istream& in) : name_(name), in_(in) {
  // Standard input is read by the thread that reads the rest of it.
  if (name_ != kStandardInput) lines_ = started([this] { return read_answer_lines(name_, in_); });
}

AnswersAhead::~AnswersAhead() {
  if (lines_.valid()) lines_.wait();
}

AnswersFile AnswersAhead::take(const FactStore& store) {
  // The formulas are read while the rule index is built: neither changes what the other reads.
  std::future<std::set<std::string>> variables =
      started([&store] { return formula_variables(store); });
  store.rule_index();
  AnswerLines lines = lines_.valid() ? lines_.get() : read_answer_lines(name_, in_);
  return AnswersFile(std::move(lines), store, variables.get());
}

}  // namespace vur::cli
