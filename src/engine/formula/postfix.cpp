#include "engine/formula/postfix.h"

#include <array>
#include <cstdio>
#include <utility>

#include "engine/formula/formula_tokens.h"
#include "engine/formula/internal/formula_stacks.h"

namespace vur {

namespace {

bool starts_unary_context(std::string_view token) {
  return token == "?" || token == "(" || token == "*" || token == "/";
}

void append_token(std::string& out, std::string_view token) {
  out += token;
  out += ' ';
}

void pop_to_output(ConsultationTables& store, std::string& out) {
  if (auto top = pop(store.convstack)) append_token(out, top->op);
}

}  // namespace

std::string mark_unary_minus(std::string_view text) {
  // The start marker makes a leading minus follow a token like "(" does.
  const std::string marked = "?" + std::string(text);
  std::string out;
  std::string_view rest = marked;
  while (auto first = front_token(rest)) {
    out += first->token;
    rest = first->rest;
    if (starts_unary_context(first->token)) {
      const auto second = front_token(rest);
      if (second && second->token == "-") {
        out += '~';
        rest = second->rest;
      }
    }
  }
  return out.substr(1);  // the marker
}

bool binds_tighter(std::string_view incoming, std::string_view top) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kPairs = {{
      {"~", "/"},
      {"~", "*"},
      {"~", "+"},
      {"~", "-"},
      {"~", "("},
      {"/", "+"},
      {"/", "-"},
      {"/", "("},
      {"*", "+"},
      {"*", "-"},
      {"*", "("},
      {"+", "("},
      {"-", "("},
  }};
  for (const auto& [in, on_top] : kPairs)
    if (incoming == in && top == on_top) return true;
  return false;
}

std::string postfix_number(double value) {
  // The largest doubles round past the largest finite value at eleven digits: they are cut.
  constexpr double kLastRoundedDown = 1.79769313485e308;
  std::array<char, 32> buf{};
  if (value >= kLastRoundedDown)
    std::snprintf(buf.data(), buf.size(), "1.7976931348e308");
  else
    std::snprintf(buf.data(), buf.size(), "%.11g", value);
  // A number extends over "e" only when a digit or "-" follows it, so "1e+21" would read as
  // four tokens: drop the "+".
  std::string out;
  for (const char* p = buf.data(); *p; ++p)
    if (*p != '+') out += *p;
  return out;
}

std::string to_postfix(ConsultationTables& store, std::string_view text) {
  std::string out;
  std::string_view rest = text;
  while (auto read = read_formula_token(rest)) {
    rest = read->rest;
    const FormulaToken& t = read->token;
    if (t.kind == TokenKind::var) {
      append_token(out, t.name);
    } else if (t.kind == TokenKind::num) {
      append_token(out, postfix_number(t.value));
    } else if (t.name == "(") {
      push(store.convstack, ConvStack{t.name});
    } else if (t.name == ")") {
      while (!store.convstack.empty() && store.convstack.front().op != "(")
        pop_to_output(store, out);
      if (store.convstack.empty())
        push(store.convstack, ConvStack{t.name});  // unmatched: carried to the end
      else
        pop(store.convstack);  // the matching "("
    } else {
      while (!store.convstack.empty() && !binds_tighter(t.name, store.convstack.front().op))
        pop_to_output(store, out);
      push(store.convstack, ConvStack{t.name});
    }
  }
  while (!store.convstack.empty()) pop_to_output(store, out);
  return out;
}

}  // namespace vur
