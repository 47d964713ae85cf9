// Formulas over any text: the unary-minus rewrite, the postfix conversion and the evaluation of a
// relational expression, with variable values typed from a script. Input: the expression on the
// first line, a definition "name=text" on the second, then one typed answer per line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formula/formula_eval.h"
#include "formula/formula_tokens.h"
#include "formula/postfix.h"
#include "formula/relation.h"
#include "fuzz_check.h"
#include "platform/console.h"
#include "platform/scripted_terminal.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Long inputs only make the screen scroll longer.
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
  vur::ScriptedTerminal terminal;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    terminal.push(lines[i]);
    terminal.push("\r");
  }
  vur::Console console(terminal);
  console.make_window({1, 0x07, 0, "", 0, 0, vur::kScreenRows, vur::kScreenCols});
  try {
    const auto holds = vur::relation_value(console, store, expression);
    require(!holds || *holds == 1.0 || *holds == -1.0, "a relation is 1 or -1");
    store.clear_formula_stacks();
    const auto value = vur::formula_value(console, store, expression);
    require(!value || std::isfinite(*value), "a formula's value is finite");
  } catch (const vur::ScriptExhausted&) {
    // More questions than typed answers.
  }
  return 0;
}
