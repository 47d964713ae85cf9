#include "cli/check_formula.h"

#include <vector>

#include "engine/formula/formula_tokens.h"
#include "engine/formula/postfix.h"
#include "engine/formula/relation.h"
#include "platform/cp866.h"

namespace vur::cli {

namespace {

std::string quoted(std::string_view text) {
  return '"' + std::string(text) + '"';
}

// Offsets below are into the text with its blanks removed; this turns one back into a 1-based
// position in the text as written.
std::size_t written_position(std::string_view written, std::size_t squeezed_offset) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (is_blank(static_cast<std::uint8_t>(written[i]))) continue;
    if (seen++ == squeezed_offset) return i + 1;
  }
  // Past the last sign; a text of blanks only is faulty from its start.
  return seen == 0 ? 1 : written.size() + 1;
}

struct Operator {
  std::string name;
  std::size_t offset;
};

// Follows the conversion to postfix form token by token and counts the values the evaluator
// would hold, so that the first operator it would fail on is known with its place. The order of
// output is the one of to_postfix; binds_tighter is shared with it.
class Evaluability {
 public:
  std::optional<FormulaFault> fault_in(std::string_view rewritten) {
    std::string_view rest = rewritten;
    while (auto read = read_formula_token(rest)) {
      // The rewritten text holds no blanks, so the token starts right here.
      const std::size_t offset = rewritten.size() - rest.size();
      rest = read->rest;
      const FormulaToken& t = read->token;
      if (t.kind != TokenKind::op) {
        ++values_;
      } else if (t.name == "(") {
        stack_.push_back({t.name, offset});
      } else if (t.name == ")") {
        while (!stack_.empty() && stack_.back().name != "(") output_top();
        if (stack_.empty())
          stack_.push_back({t.name, offset});
        else
          stack_.pop_back();
      } else {
        while (!stack_.empty() && !binds_tighter(t.name, stack_.back().name)) output_top();
        stack_.push_back({t.name, offset});
      }
    }
    while (!stack_.empty()) output_top();
    if (!fault_ && values_ == 0) fault_ = {0, "формула пуста"_cp};
    return fault_;
  }

 private:
  void output_top() {
    Operator op = std::move(stack_.back());
    stack_.pop_back();
    if (fault_) return;
    if (op.name == "+" || op.name == "-" || op.name == "*" || op.name == "/") {
      if (values_ < 2) return fail(op, "знаку "_cp + quoted(op.name) + " не хватает операнда"_cp);
      --values_;
    } else if (op.name == "~") {
      if (values_ < 1) return fail(op, "минусу не хватает операнда"_cp);
    } else if (op.name == "(") {
      fail(op, "скобка \"(\" не закрыта"_cp);
    } else if (op.name == ")") {
      fail(op, "скобка \")\" не открыта"_cp);
    } else if (is_digit(static_cast<std::uint8_t>(op.name.front()))) {
      fail(op, "число "_cp + quoted(op.name) + " слишком велико"_cp);
    } else {
      fail(op, "неизвестный знак "_cp + quoted(op.name));
    }
  }

  void fail(const Operator& op, std::string reason) { fault_ = {op.offset, std::move(reason)}; }

  std::vector<Operator> stack_;
  std::size_t values_ = 0;
  std::optional<FormulaFault> fault_;
};

// fault.position holds a squeezed offset on the way in and the written position on the way out.
std::optional<FormulaFault> squeezed_fault(std::string_view squeezed) {
  return Evaluability().fault_in(mark_unary_minus(squeezed));
}

}  // namespace

std::optional<FormulaFault> formula_fault(std::string_view formula) {
  auto fault = squeezed_fault(squeeze_blanks(formula));
  if (fault) fault->position = written_position(formula, fault->position);
  return fault;
}

// The bracket of a text that the parentheses added around it meet: the first ")" that closes
// more than the text opened, else the outermost "(" the text leaves open.
std::optional<std::size_t> unmatched_bracket(std::string_view squeezed) {
  std::vector<std::size_t> open;
  std::size_t depth = 0;
  for (std::size_t i = 0; i < squeezed.size(); ++i) {
    if (squeezed[i] == '(') {
      open.push_back(i);
      ++depth;
    } else if (squeezed[i] == ')') {
      if (depth == 0) return i;
      --depth;
      open.pop_back();
    }
  }
  if (!open.empty()) return open.front();
  return std::nullopt;
}

std::optional<FormulaFault> definition_fault(std::string_view formula) {
  const std::string squeezed = squeeze_blanks(formula);
  auto fault = squeezed_fault("(" + squeezed + ")");
  if (!fault) return fault;
  // The added parentheses stand before the first and after the last sign of the text.
  std::size_t offset = fault->position == 0 ? 0 : fault->position - 1;
  // A fault on one of them is a bracket of the text as written.
  const bool on_added = fault->position == 0 || fault->position == squeezed.size() + 1;
  if (on_added && fault->reason.starts_with("скобка"_cp))
    if (auto bracket = unmatched_bracket(squeezed)) offset = *bracket;
  if (offset > squeezed.size()) offset = squeezed.size();
  fault->position = written_position(formula, offset);
  return fault;
}

RelationCheck check_relation(std::string_view expression) {
  const std::string squeezed = squeeze_blanks(expression);
  const SplitRelation parts = split_relation(squeezed);
  RelationCheck check;
  auto fault_at = [&](std::size_t offset, std::string reason) {
    check.fault = FormulaFault{written_position(expression, offset), std::move(reason)};
  };
  if (parts.op.empty()) {
    fault_at(squeezed.size(), "нет знака сравнения"_cp);
    return check;
  }
  const std::size_t right_start = parts.left.size() + parts.op.size();
  if (parts.left.empty()) {
    fault_at(0, "левая часть пуста"_cp);
  } else if (parts.right.empty()) {
    fault_at(right_start, "правая часть пуста"_cp);
  } else if (auto left = squeezed_fault(parts.left)) {
    fault_at(left->position, "левая часть: "_cp + left->reason);
  } else if (auto right = squeezed_fault(parts.right)) {
    fault_at(right_start + right->position, "правая часть: "_cp + right->reason);
  }
  static constexpr std::string_view kKnown[] = {"=", ">", "<", ">=", "<="};
  bool known = false;
  for (std::string_view op : kKnown) known = known || parts.op == op;
  if (!known) check.unknown_operator = parts.op;
  return check;
}

FormulaNotes formula_notes(std::string_view text) {
  FormulaNotes notes;
  struct Seen {
    std::string_view token;
    std::size_t start;
  };
  std::vector<Seen> tokens;
  std::string_view rest = text;
  while (auto front = front_token(rest)) {
    tokens.push_back({front->token, static_cast<std::size_t>(front->token.data() - text.data())});
    rest = front->rest;
  }
  auto is_number = [](std::string_view t) { return is_digit(static_cast<std::uint8_t>(t[0])); };
  auto is_name = [](std::string_view t) {
    return is_letter(static_cast<std::uint8_t>(t[0])) || t[0] == '_';
  };
  auto is_zero = [&](std::size_t i) {
    if (i >= tokens.size() || !is_number(tokens[i].token)) return false;
    auto read = read_formula_token(tokens[i].token);
    return read && read->token.kind == TokenKind::num && read->token.value == 0.0;
  };
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    const Seen &a = tokens[i], &b = tokens[i + 1];
    if (is_number(a.token) && is_name(b.token) && a.start + a.token.size() == b.start)
      notes.glued.push_back({a.start + 1, std::string(a.token), std::string(b.token)});
  }
  for (std::size_t i = 0; i < tokens.size() && !notes.zero_division; ++i) {
    if (tokens[i].token != "/") continue;
    std::size_t k = i + 1;
    while (k < tokens.size() && (tokens[k].token == "-" || tokens[k].token == "(")) ++k;
    if (is_zero(k)) notes.zero_division = tokens[i].start + 1;
  }
  return notes;
}

}  // namespace vur::cli
