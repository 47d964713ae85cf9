/*
 * Takes one line of a rule file apart into a kind name and fields, and says what each field means.
 * scan_fact_line drives the reading and hands quoted fields to read_string; field_role and
 * field_at then work on its result without reading the line again. Columns refer to the raw line,
 * while values have their escapes undone. escaped goes the other way, from a value to file text.
 */
#include "lsp/fact_line_scan.h"

#include <algorithm>

#include "engine/kb/rule_kind.h"

namespace vur::lsp {

namespace {

constexpr std::size_t kRuleConclusion = 2;
constexpr std::size_t kRulePremise1 = 4;
constexpr std::size_t kRulePremise2 = 6;

// Reads a string field whose opening quote stands at line[pos]; returns the offset past it.
std::size_t read_string(std::string_view line, std::size_t pos, ScannedField& field) {
  field.quoted = true;
  field.begin = pos + 1;
  std::size_t i = pos + 1;
  while (i < line.size() && line[i] != '"') {
    if (line[i] == '\\' && i + 1 < line.size()) {
      const char next = line[i + 1];
      if (next == 'n' || next == '"' || next == '\\') {
        field.value += next == 'n' ? '\n' : next;
        i += 2;
        continue;
      }
    }
    field.value += line[i++];
  }
  field.end = i;
  field.closed = i < line.size();
  return field.closed ? i + 1 : i;
}

}  // namespace

// The kind is a view into the line, so the caller must keep the line's text alive as long as the
// result.
ScannedLine scan_fact_line(std::string_view line) {
  ScannedLine out;
  const std::size_t name_end = std::min(line.find_first_of("(),]"), line.size());
  out.kind = line.substr(0, name_end);
  if (name_end == line.size() || line[name_end] != '(') return out;
  std::size_t pos = name_end + 1;
  while (true) {
    ScannedField field;
    if (pos < line.size() && line[pos] == '"') {
      pos = read_string(line, pos, field);
    } else {
      field.begin = pos;
      pos = std::min(line.find_first_of(",)", pos), line.size());
      field.end = pos;
    }
    const bool closed = field.closed;
    out.fields.push_back(std::move(field));
    // An unclosed string is kept as the last field, so define("a","b still yields two fields with
    // complete left false.
    if (!closed || pos == line.size()) return out;
    if (line[pos] == ')') {
      out.complete = true;
      return out;
    }
    if (line[pos] != ',') return out;
    ++pos;
  }
}

FieldRole field_role(const ScannedLine& line, std::size_t index) {
  const std::string_view kind = line.kind;
  if (kind == "terminal_node" || kind == "hypotesis_node")
    return index == 0 ? FieldRole::node : FieldRole::none;
  if (kind == "define")
    return index == 0 ? FieldRole::variable : index == 1 ? FieldRole::expression : FieldRole::none;
  if (kind != "vur") return FieldRole::none;
  if (index == kRuleConclusion) return FieldRole::node;
  const auto rule = rule_kind(line.fields[0].value);
  // The relational case must come before the general one, which would otherwise take the formula
  // for a node text.
  if (index == kRulePremise1 && rule == ChainedKind::relational) return FieldRole::expression;
  if (index == kRulePremise1 && rule) return FieldRole::node;
  if (index == kRulePremise2 && has_two_premises(rule)) return FieldRole::node;
  return FieldRole::none;
}

const ScannedField* field_at(const ScannedLine& line, std::size_t column, std::size_t* index) {
  for (std::size_t i = 0; i < line.fields.size(); ++i) {
    const ScannedField& f = line.fields[i];
    // Both bounds are inclusive, so an empty string, where begin equals end, can still be hit.
    if (f.quoted && column >= f.begin && column <= f.end) {
      if (index) *index = i;
      return &f;
    }
  }
  return nullptr;
}

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out;
}

}  // namespace vur::lsp
