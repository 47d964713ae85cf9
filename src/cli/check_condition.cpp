/*
 * Turns a comparison of one name and one number into an interval: blanks are squeezed out, the
 * text is split at its sign, each side must be a single name or number, and one end of an
 * unbounded interval is then set.
 */
#include "cli/check_condition.h"

#include <limits>

#include "engine/formula/formula_tokens.h"
#include "engine/formula/relation.h"

namespace vur::cli {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A side that is one number, with an optional minus before it.
std::optional<double> number_side(std::string_view side) {
  bool negative = false;
  if (side.starts_with('-')) {
    negative = true;
    side.remove_prefix(1);
  }
  auto read = read_formula_token(side);
  // The rest must be empty, so a side such as 0.5+1 is no plain number.
  if (!read || read->token.kind != TokenKind::num || !read->rest.empty()) return std::nullopt;
  return negative ? -read->token.value : read->token.value;
}

std::optional<std::string> name_side(std::string_view side) {
  auto read = read_formula_token(side);
  if (!read || read->token.kind != TokenKind::var || !read->rest.empty()) return std::nullopt;
  return read->token.name;
}

}  // namespace

std::optional<Condition> simple_condition(std::string_view expression) {
  const SplitRelation parts = split_relation(squeeze_blanks(expression));
  std::string op = parts.op;
  auto name = name_side(parts.left);
  auto number = number_side(parts.right);
  if (!name || !number) {
    name = name_side(parts.right);
    number = number_side(parts.left);
    if (!name || !number) return std::nullopt;
    // NUMBER < NAME is NAME > NUMBER.
    for (char& c : op) c = c == '<' ? '>' : c == '>' ? '<' : c;
  }
  // Only one end moves from infinity: "0.4 <= x" was turned to x >= 0.4, so low becomes 0.4 and
  // closed while high stays open at infinity.
  Condition c{*name, -kInfinity, kInfinity, false, false};
  if (op == ">" || op == ">=") {
    c.low = *number;
    c.low_closed = op == ">=";
  } else if (op == "<" || op == "<=") {
    c.high = *number;
    c.high_closed = op == "<=";
  } else {
    return std::nullopt;
  }
  return c;
}

}  // namespace vur::cli
