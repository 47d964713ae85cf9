#include "cli/consult_line_io.h"

#include <cmath>

#include "engine/formula/formula_tokens.h"
#include "engine/infer/explanations.h"
#include "platform/cp866.h"
#include "platform/real_text.h"

namespace vur::cli {

std::optional<NodeAnswer> typed_node_answer(std::string_view cp866, bool& out_of_range) {
  out_of_range = false;
  const std::string_view text = trim_blanks(cp866);
  if (auto word = yes_no_word(text)) return NodeAnswer{*word};
  if (text == "?" || lower_case(text) == "почему"_cp) return NodeAnswer{Answer::why};
  const auto value = parse_typed_number(text);
  if (!value) return std::nullopt;
  if (!(*value >= -1.0 && *value <= 1.0)) {
    out_of_range = true;
    return std::nullopt;
  }
  return NodeAnswer{Answer::certainty, *value};
}

void LineConsultationIo::progress(std::size_t) {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_memory_check_) return;
  next_memory_check_ = now + std::chrono::milliseconds(50);
  if (exceeds(read_memory_use(), limit_)) throw MemoryExhausted{};
}

std::string LineConsultationIo::read_answer_line(const std::string& question) {
  prompts_.flush();
  std::string line;
  if (!std::getline(in_, line)) throw InputEnded(question);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (echo_) prompts_ << line << '\n';
  return cp866::from_utf8(line);
}

NodeAnswer LineConsultationIo::answer_for(std::string_view node) {
  std::optional<NodeAnswer> answer = answers_.take_node(node);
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

std::optional<double> LineConsultationIo::variable_value(std::string_view name) {
  std::optional<double> value = answers_.take_variable(name);
  if (!value) {
    if (notice_pending_) prompts_ << "Требуется задавать вопросы для оценки формулы\n";
    notice_pending_ = false;
    prompts_ << "Каково значение переменной:" << cp866::to_utf8(name) << '\n';
    value = parse_typed_number(read_answer_line("значение переменной " + cp866::to_utf8(name)),
                               BarePoint::allowed);
    if (value && !std::isfinite(*value)) value.reset();
  }
  variables_.push_back(AskedVariable{std::string(name), value});
  return value;
}

}  // namespace vur::cli
