/*
 * Holds the dialogue of a consultation as plain lines of text. The engine calls answer_for,
 * variable_value and after_formula when it needs something; the first two try the answers file and
 * then prompt until a line can be used, and both record the final answer. Input passes through
 * next_line, which returns a line kept back by after_formula before it reads a new one. Text is
 * CP866 inside and is converted to and from UTF-8 at the streams. Two flags, reset by
 * formula_notice, link the questions of one formula with the menu after it.
 */
#include "cli/consult_line_io.h"

#include <cmath>

#include "engine/formula/formula_tokens.h"
#include "engine/infer/explanations.h"
#include "platform/cp866.h"
#include "platform/real_text.h"

namespace vur::cli {

bool is_why_word(std::string_view cp866) {
  const std::string_view text = trim_blanks(cp866);
  return text == "?" || lower_case(text) == "почему"_cp;
}

// Tries the words first and a number last: "0.5" gives a certainty, "1.5" gives none with
// out_of_range set, and "abc" gives none with it clear, which lets the caller choose between two
// messages.
std::optional<NodeAnswer> typed_node_answer(std::string_view cp866, bool& out_of_range) {
  out_of_range = false;
  const std::string_view text = trim_blanks(cp866);
  if (auto word = yes_no_word(text)) return NodeAnswer{*word};
  if (is_why_word(text)) return NodeAnswer{Answer::why};
  const auto value = parse_typed_number(text);
  if (!value) return std::nullopt;
  // Written as a negated range test so that a NaN, for which every comparison is false, is refused
  // too.
  if (!(*value >= -1.0 && *value <= 1.0)) {
    out_of_range = true;
    return std::nullopt;
  }
  return NodeAnswer{Answer::certainty, *value};
}

// The exception is what stops the evaluation: it unwinds through the engine to run_consult.
void LineConsultationIo::progress(std::size_t) {
  if (memory_.exceeded()) throw MemoryExhausted{};
}

std::optional<std::string> LineConsultationIo::next_line() {
  // The prompt may end without a line break, so it is flushed before the read can block.
  prompts_.flush();
  std::string line;
  if (kept_line_) {
    line = std::move(*kept_line_);
    // A moved-from optional still counts as holding a value; without the reset the next call would
    // take the emptied string for a line.
    kept_line_.reset();
  } else if (!std::getline(in_, line)) {
    return std::nullopt;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string LineConsultationIo::read_answer_line(const std::string& question) {
  auto line = next_line();
  if (!line) throw InputEnded(question);
  // after_formula does not echo a line it keeps back, so such a line is echoed here, once, under
  // the question it answers.
  if (echo_) prompts_ << *line << '\n';
  return cp866::from_utf8(*line);
}

NodeAnswer LineConsultationIo::answer_for(std::string_view node) {
  return answer_from(answers_.take_node(node), node);
}

NodeAnswer LineConsultationIo::answer_for(NodeId node, std::string_view text,
                                          const RuleIndex& index) {
  return answer_from(answers_.take_node(node, text, index), text);
}

// Leaves the loop with a final answer, or returns at once on WHY without recording it, since the
// engine then explains and asks again.
NodeAnswer LineConsultationIo::answer_from(std::optional<NodeAnswer> answer,
                                           std::string_view node) {
  while (!answer) {
    prompts_ << "Для этого условия:\n " << cp866::to_utf8(node)
             << "\nВведите да, нет, почему или коэффициент [-1.0...1.0]: ";
    const std::string line = read_answer_line(cp866::to_utf8(node));
    bool out_of_range = false;
    answer = typed_node_answer(line, out_of_range);
    if (!answer)
      prompts_ << (out_of_range ? "Заданный коэффициент не входит в допустимые границы интервала\n"
                                : "Неверно задан ответ\n");
    else if (answer->kind == Answer::why)
      return *answer;  // the explanation follows, then the question again
  }
  questions_.push_back(AskedQuestion{std::string(node), answer->kind,
                                     answer->kind == Answer::yes  ? 1.0
                                     : answer->kind == Answer::no ? -1.0
                                                                  : answer->certainty});
  return *answer;
}

bool LineConsultationIo::explain_rule(const Rule& rule) {
  const ExplanationText text = why_text(rule);
  if (text.lines.empty()) return false;
  prompts_ << '\n';
  for (const std::string& line : text.lines) prompts_ << cp866::to_utf8(line) << '\n';
  prompts_ << '\n';
  return text.complete;
}

// Prints nothing yet: variable_value shows the notice before the first prompt, so a formula whose
// variables all come from the answers file stays silent.
void LineConsultationIo::formula_notice() {
  notice_pending_ = true;
  typed_variable_ = false;
}

// Counts only rules that have an explanation: depth 0 shows the first such rule on the stack,
// depth 1 skips it and shows the second.
bool LineConsultationIo::explain_stack_rule(std::size_t depth) {
  if (!store_) return false;
  for (const Rule& rule : store_->dbvur) {
    const ExplanationText text = why_text(rule);
    if (text.lines.empty()) continue;
    if (depth-- > 0) continue;
    prompts_ << '\n';
    for (const std::string& line : text.lines) prompts_ << cp866::to_utf8(line) << '\n';
    prompts_ << '\n';
    return true;
  }
  return false;
}

std::optional<double> LineConsultationIo::variable_value(std::string_view name) {
  std::optional<double> value = answers_.take_variable(std::string(name));
  std::size_t explained = 0;
  while (!value) {
    if (notice_pending_) prompts_ << "Требуется задавать вопросы для оценки формулы\n";
    notice_pending_ = false;
    prompts_ << "Каково значение переменной:" << cp866::to_utf8(name) << '\n';
    const std::string line = read_answer_line("значение переменной " + cp866::to_utf8(name));
    if (is_why_word(line)) {
      // The count grows only when a rule was shown, so once the chain is used up a further почему
      // just repeats the question.
      if (explain_stack_rule(explained)) ++explained;
      continue;
    }
    value = parse_typed_number(line, BarePoint::allowed);
    // Infinity and NaN are turned down like text that is no number.
    if (value && !std::isfinite(*value)) value.reset();
    if (!value) prompts_ << "Значение переменной должно быть числом\n";
    typed_variable_ = true;
  }
  variables_.push_back(AskedVariable{std::string(name), value});
  return value;
}

FormulaChoice LineConsultationIo::after_formula(std::string_view, double) {
  if (!typed_variable_) return FormulaChoice::next;
  prompts_ << "\nДля просмотра причины этих вопросов,\nили такой обработки введите:\t\n"
           << "почему, или дальше (пустая строка): ";
  auto line = next_line();
  // The end of input is no error here, as no answer is owed; the next question, if one comes,
  // throws InputEnded.
  if (!line) return FormulaChoice::next;
  const std::string cp = cp866::from_utf8(*line);
  const std::string_view word = trim_blanks(cp);
  if (!word.empty() && !is_why_word(word) && lower_case(word) != "дальше"_cp) {
    // Not meant for this prompt: the answer to the next question.
    prompts_ << '\n';
    // Kept as the UTF-8 line that was read, because read_answer_line does the conversion. A да
    // typed at this prompt thus answers the next question.
    kept_line_ = std::move(*line);
    return FormulaChoice::next;
  }
  if (echo_) prompts_ << *line << '\n';
  return is_why_word(word) ? FormulaChoice::why : FormulaChoice::next;
}

}  // namespace vur::cli
