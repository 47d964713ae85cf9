// Formulas over any text: the unary-minus rewrite, the postfix conversion and the evaluation of a
// relational expression, with variable values typed from a script. Input: the expression on the
// first line, a definition "name=text" on the second, then one typed answer per line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/formula/formula_eval.h"
#include "engine/formula/formula_tokens.h"
#include "engine/formula/postfix.h"
#include "engine/formula/relation.h"
#include "engine/seam/consultation_io.h"
#include "fuzz_check.h"
#include "platform/real_text.h"

namespace {

using vur::fuzz::require;

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

// Every token of a postfix text is followed by exactly one blank and reads back as itself; a
// number reads back as the number it was written from.
void check_postfix(std::string_view postfix) {
  require(postfix.empty() || postfix.back() == ' ', "a postfix text ends in a blank");
  std::string_view rest = postfix;
  while (auto read = vur::read_formula_token(rest)) {
    require(!read->rest.empty() && read->rest.front() == ' ', "one blank follows every token");
    require(read->rest.size() == 1 || read->rest[1] != ' ', "only one blank follows a token");
    while (vur::is_blank(static_cast<std::uint8_t>(rest.front()))) rest.remove_prefix(1);
    const std::string_view written = rest.substr(0, rest.size() - read->rest.size());
    if (read->token.kind == vur::TokenKind::num)
      require(vur::postfix_number(read->token.value) == written,
              "a number reads back as the number it was written from");
    rest = read->rest;
  }
}

struct AnswersRanOut {};

// Variable values read from the typed lines, one per question, as the screen reads them.
class TypedAnswers final : public vur::ConsultationIo {
 public:
  explicit TypedAnswers(std::vector<std::string_view> lines) : lines_(std::move(lines)) {}
  vur::NodeAnswer answer_for(std::string_view) override { throw AnswersRanOut{}; }
  bool explain_rule(const vur::Rule&) override { return true; }
  void formula_notice() override {}
  std::optional<double> variable_value(std::string_view) override {
    if (next_ >= lines_.size()) throw AnswersRanOut{};
    return vur::parse_typed_number(lines_[next_++], vur::BarePoint::allowed);
  }
  void reused_value_notice(std::string_view) override {}
  vur::FormulaChoice after_formula(std::string_view, double) override {
    return vur::FormulaChoice::next;
  }

 private:
  std::vector<std::string_view> lines_;
  std::size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Long inputs only make the evaluation longer.
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> lines = lines_of(text);
  const std::string expression(lines[0]);

  const std::string marked = vur::mark_unary_minus(expression);
  for (char c : marked) require(!vur::is_blank(static_cast<std::uint8_t>(c)), "no blank is left");
  vur::FactStore store;
  check_postfix(vur::to_postfix(store, marked));
  require(store.convstack.empty(), "the conversion leaves the operator stack empty");

  if (lines.size() > 1) {
    const std::string_view definition = lines[1];
    const std::size_t eq = definition.find('=');
    if (eq != std::string_view::npos)
      store.define.add_last(
          {std::string(definition.substr(0, eq)), std::string(definition.substr(eq + 1))});
  }
  TypedAnswers answers(lines.size() > 2
                           ? std::vector<std::string_view>(lines.begin() + 2, lines.end())
                           : std::vector<std::string_view>{});
  try {
    const auto holds = vur::relation_value(answers, store, expression);
    require(!holds || *holds == 1.0 || *holds == -1.0, "a relation is 1 or -1");
    store.clear_formula_stacks();
    const auto value = vur::formula_value(answers, store, expression);
    require(!value || std::isfinite(*value), "a formula's value is finite");
  } catch (const AnswersRanOut&) {
    // More questions than typed answers.
  }
  return 0;
}
