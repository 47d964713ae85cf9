// The consultation in plain lines: answers from the answers file first, any other question put on
// the error stream and answered by one line of the input stream.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/consult_answers.h"
#include "cli/memory_watch.h"
#include "engine/kb/fact_store.h"
#include "engine/seam/consultation_io.h"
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
  std::optional<double> value;  // none: the answer was not a number (never when typed)
};

class LineConsultationIo final : public ConsultationIo {
 public:
  // echo: each line read is written after its prompt (for input that is not typed at a terminal,
  // so that the prompts read as a dialogue).
  // limit: the memory the consultation may make the process use (see memory_limit_of_machine).
  LineConsultationIo(AnswersFile& answers, std::istream& in, std::ostream& prompts, bool echo,
                     MemoryLimit limit = memory_limit_of_machine())
      : answers_(answers), in_(in), prompts_(prompts), echo_(echo), memory_(limit) {}

  // The rule stack of the store being consulted, read for почему at a variable's question (the
  // chain of the relational rule that needs it, innermost first). Without it почему there
  // explains nothing.
  void explain_variables_from(const FactStore& store) { store_ = &store; }

  NodeAnswer answer_for(std::string_view node) override;
  // The same for the terminal node of that id in index (see AnswersFile::take_node).
  NodeAnswer answer_for(NodeId node, std::string_view text, const RuleIndex& index);
  bool explain_rule(const Rule& rule) override;
  void formula_notice() override;
  // A number, asked again after почему (the next rule of the chain explained) and after a line
  // that is no number.
  std::optional<double> variable_value(std::string_view name) override;
  void reused_value_notice(std::string_view) override {}
  // After a relational rule whose variables were typed: the line form of the screen's menu.
  // почему or ? explains the next rule and asks again; дальше or an empty line goes on; any
  // other line goes on too and is kept as the answer to the next question.
  FormulaChoice after_formula(std::string_view node, double value) override;
  // Looks at the memory in use a few times a second; throws MemoryExhausted past the limit.
  void progress(std::size_t rule_evaluations) override;

  const std::vector<AskedQuestion>& questions() const { return questions_; }
  const std::vector<AskedVariable>& variables() const { return variables_; }

 private:
  // The answer the file gave, else the one typed; recorded as a question asked unless it is why.
  NodeAnswer answer_from(std::optional<NodeAnswer> answer, std::string_view node);
  // One line of input in CP866; throws InputEnded (naming the question) at the end of input.
  std::string read_answer_line(const std::string& question);
  // One line, or none at the end of input.
  std::optional<std::string> next_line();
  // Explains the rule `depth` places out from the innermost one of the store's rule stack that
  // can be explained; false when none is left.
  bool explain_stack_rule(std::size_t depth);

  AnswersFile& answers_;
  std::istream& in_;
  std::ostream& prompts_;
  bool echo_;
  bool notice_pending_ = false;
  bool typed_variable_ = false;           // since the last formula notice
  std::optional<std::string> kept_line_;  // read after a formula, for the next question
  const FactStore* store_ = nullptr;
  MemoryWatch memory_;
  std::vector<AskedQuestion> questions_;
  std::vector<AskedVariable> variables_;
};

// почему or "?" (CP866, blanks around allowed, any letter case).
bool is_why_word(std::string_view cp866);

// What a typed line means as the answer to a terminal-node question: да/нет/yes/no, почему or
// "?", or a certainty; none for anything else. A number outside [-1.0, 1.0] is a certainty
// outside its interval: out_of_range is set and the result is none.
std::optional<NodeAnswer> typed_node_answer(std::string_view cp866, bool& out_of_range);

}  // namespace vur::cli
