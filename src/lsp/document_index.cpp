/*
 * Collects nodes, rules, definitions and variable names from a document in one pass over its
 * lines. A line counts only if the loader's parser accepts it; the scanner then supplies the field
 * positions that the parser does not give. Nodes refer to rules and tables by position in their
 * vectors, so entries are added in document order and not moved afterwards.
 */
#include "lsp/document_index.h"

#include "engine/formula/formula_tokens.h"
#include "engine/kb/fact_store.h"
#include "engine/kb/rul_file.h"
#include "lsp/fact_line_scan.h"
#include "platform/platform_error.h"

namespace vur::lsp {

namespace {

constexpr std::size_t kRuleFields = 8;
// Positions among the quoted fields of a rule. The polarity of a premise stands just before it, at
// 3 and 5.
constexpr std::size_t kConclusion = 2;
constexpr std::size_t kPremise1 = 4;
constexpr std::size_t kPremise2 = 6;

bool is_name_byte(char c) {
  const auto b = static_cast<std::uint8_t>(c);
  return is_letter(b) || is_digit(b) || c == '_';
}

TextSpan span_of(const ScannedField& field, long line, std::size_t offset) {
  return {line, field.begin + offset, field.end + offset};
}

}  // namespace

DocumentIndex::DocumentIndex(const UnitText& text, const LineTable& lines) {
  FactStore scratch;
  TextWriter texts;
  for (long i = 0; i < lines.size(); ++i) {
    std::string_view line = lines.line(text.units, i);
    const std::size_t offset = i == 0 && text.byte_order_mark ? 1 : 0;
    line.remove_prefix(std::min(offset, line.size()));
    const ScannedLine scanned = scan_fact_line(line);
    const std::string_view kind = scanned.kind;
    if (kind != "vur" && kind != "terminal_node" && kind != "hypotesis_node" && kind != "define")
      continue;
    // Only what the loader reads counts.
    scratch.clear_knowledge_base();
    // The store is emptied for each line, so after a successful parse of a rule its vur table
    // holds just that rule, and front() below reads it.
    try {
      parse_fact_line(scratch, line, i + 1, {}, &texts);
    } catch (const PlatformError&) {
      continue;
    }
    const auto& f = scanned.fields;
    if (f.empty() || (kind == "define" && f.size() < 2)) continue;  // not as the loader read it
    if (kind == "terminal_node" || kind == "hypotesis_node") {
      auto& table = kind == "terminal_node" ? terminals_ : hypotheses_;
      // The size is taken before the entry is added, so it is the position that the new entry will
      // get.
      NodeFacts& node = facts(f[0].value);
      (kind == "terminal_node" ? node.terminal : node.hypothesis).push_back(table.size());
      table.push_back({f[0].value, span_of(f[0], i, offset)});
    } else if (kind == "define") {
      note_variable(f[0].value);
      note_formula(f[1].value);
      definitions_.push_back({{f[0].value, span_of(f[0], i, offset)}, f[1].value});
    } else if (f.size() == kRuleFields) {
      const Rule& read = scratch.vur.front();
      IndexedRule rule;
      rule.kind = read.kind.str();
      rule.certainty = read.certainty;
      rule.conclusion = {f[kConclusion].value, false, span_of(f[kConclusion], i, offset)};
      for (std::size_t k : {kPremise1, kPremise2}) {
        // Only premises in the role of a node are listed; a field with another role, such as a
        // formula, is left out.
        if (field_role(scanned, k) != FieldRole::node) continue;
        rule.premises.push_back({f[k].value, f[k - 1].value == "neg", span_of(f[k], i, offset)});
      }
      if (field_role(scanned, kPremise1) == FieldRole::expression) {
        rule.relation = f[kPremise1].value;
        note_formula(rule.relation);
      }
      // The position the rule gets when it is appended at the end of this branch.
      const std::size_t at = rules_.size();
      facts(rule.conclusion.text).concluded_by.push_back(at);
      for (const RuleNode& premise : rule.premises) {
        std::vector<std::size_t>& used = facts(premise.text).used_by;
        // A rule naming one node in both premises is listed once. Comparing with the last entry is
        // enough because rules are handled in rising order.
        if (used.empty() || used.back() != at) used.push_back(at);
      }
      rules_.push_back(std::move(rule));
    }
  }
}

const NodeFacts* DocumentIndex::node(const std::string& text) const {
  auto it = nodes_.find(text);
  return it == nodes_.end() ? nullptr : &it->second;
}

NodeFacts& DocumentIndex::facts(const std::string& text) {
  // A text seen for the first time is also appended to node_texts_, which keeps the order of first
  // appearance without duplicates.
  auto [it, fresh] = nodes_.try_emplace(text);
  if (fresh) node_texts_.push_back(text);
  return it->second;
}

void DocumentIndex::note_variable(std::string_view name) {
  if (variables_seen_.emplace(name).second) variable_names_.emplace_back(name);
}

void DocumentIndex::note_formula(std::string_view formula) {
  std::string_view rest = formula;
  while (auto front = front_token(rest)) {
    // Only tokens that begin with a letter are noted, so numbers and operators are passed over.
    if (is_letter(static_cast<std::uint8_t>(front->token.front()))) note_variable(front->token);
    rest = front->rest;
  }
}

NameAt name_at(std::string_view line, std::size_t column) {
  // The start moves left over name bytes, then right past leading digits. In 2x+y, column 2 goes
  // back to 0, skips the 2 and gives 1 to 2, the x; a cursor just behind a name thus still finds
  // it.
  std::size_t begin = std::min(column, line.size());
  while (begin > 0 && is_name_byte(line[begin - 1])) --begin;
  // A name begins with a letter: digits before it belong to a number.
  while (begin < column && !is_letter(static_cast<std::uint8_t>(line[begin]))) ++begin;
  std::size_t end = begin;
  while (end < line.size() && is_name_byte(line[end])) ++end;
  // At column 0 of 2x the start stays on the digit, so no name is reported.
  if (begin == end || !is_letter(static_cast<std::uint8_t>(line[begin]))) return {};
  return {begin, end};
}

}  // namespace vur::lsp
