// The consultation in plain lines: answers from the answers file first, any other question put on
// the error stream and answered by one line of the input stream.
#pragma once

#include <chrono>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/consult_answers.h"
#include "engine/infer/consultation_io.h"
#include "platform/memory_use.h"

namespace vur::cli {

// The input ended with a question open.
class InputEnded : public ConsultationStopped {
 public:
  explicit InputEnded(std::string question) : question_(std::move(question)) {}
  const std::string& question() const { return question_; }  // UTF-8

 private:
  std::string question_;
};

// The consultation would need more memory than the process may use: it was stopped before.
class MemoryExhausted : public ConsultationStopped {};

// What the command line says then (UTF-8).
inline constexpr const char* kMemoryExhaustedText =
    "консультация прервана: для поиска решения не хватает памяти";

// A final answer as the consultation took it.
struct AskedQuestion {
  std::string node;  // CP866
  Answer answer = Answer::yes;
  double certainty = 0;
};
struct AskedVariable {
  std::string name;             // CP866, lower-cased
  std::optional<double> value;  // none: the typed answer was not a number
};

class LineConsultationIo final : public ConsultationIo {
 public:
  // echo: each line read is written after its prompt (for input that is not typed at a terminal,
  // so that the prompts read as a dialogue).
  // limit: the memory the consultation may make the process use (see memory_limit_of_machine).
  LineConsultationIo(AnswersFile& answers, std::istream& in, std::ostream& prompts, bool echo,
                     MemoryLimit limit = memory_limit_of_machine())
      : answers_(answers), in_(in), prompts_(prompts), echo_(echo), limit_(limit) {}

  NodeAnswer answer_for(std::string_view node) override;
  bool explain_rule(const Rule& rule) override;
  void formula_notice() override { notice_pending_ = true; }
  std::optional<double> variable_value(std::string_view name) override;
  void reused_value_notice(std::string_view) override {}
  // Nothing to choose without a screen: the consultation goes on.
  FormulaChoice after_formula(std::string_view, double) override { return FormulaChoice::next; }
  // Looks at the memory in use a few times a second; throws MemoryExhausted past the limit.
  void progress(std::size_t rule_evaluations) override;

  const std::vector<AskedQuestion>& questions() const { return questions_; }
  const std::vector<AskedVariable>& variables() const { return variables_; }

 private:
  // One line of input in CP866; throws InputEnded (naming the question) at the end of input.
  std::string read_answer_line(const std::string& question);

  AnswersFile& answers_;
  std::istream& in_;
  std::ostream& prompts_;
  bool echo_;
  bool notice_pending_ = false;
  MemoryLimit limit_;
  std::chrono::steady_clock::time_point next_memory_check_{};
  std::vector<AskedQuestion> questions_;
  std::vector<AskedVariable> variables_;
};

// What a typed line means as the answer to a terminal-node question: да/нет/yes/no, почему or
// "?", or a certainty; none for anything else. A number outside [-1.0, 1.0] is a certainty
// outside its interval: out_of_range is set and the result is none.
std::optional<NodeAnswer> typed_node_answer(std::string_view cp866, bool& out_of_range);

}  // namespace vur::cli
