/*
 * Builds the text an editor shows for what stands under the cursor. hover finds the target,
 * hover_text chooses by its role between node_hover and variable_hover, and these gather facts
 * from the document's index. Texts stay in CP866 for lookups and comparisons and become UTF-8 when
 * they are put into the output. An empty string means there is nothing to tell, and hover turns it
 * into a JSON null.
 */
#include "lsp/hover.h"

#include "lsp/protocol_json.h"
#include "platform/cp866.h"
#include "platform/real_text.h"

namespace vur::lsp {

namespace {

// A node used by thousands of rules lists the first ones and counts the others.
constexpr std::size_t kListedRules = 20;

std::string line_number(long line) {
  return "строка " + std::to_string(line + 1);
}

std::string quoted(const std::string& cp866_text) {
  return "\"" + cp866::to_utf8(cp866_text) + "\"";
}

std::string node_text(const RuleNode& node) {
  return (node.negated ? "НЕ " : "") + cp866::to_utf8(node.text);
}

// The numbers in rules are indices into index.rules(). The title carries the full count even when
// the list is cut: 23 rules give the heading (23), 20 lines and a last line counting the other 3.
// An empty list adds nothing, not even the title.
void list_rules(std::string& out, const std::string& title, const std::vector<std::size_t>& rules,
                const DocumentIndex& index) {
  if (rules.empty()) return;
  out += "\n" + title + " (" + std::to_string(rules.size()) + "):\n";
  for (std::size_t i = 0; i < rules.size() && i < kListedRules; ++i) {
    const IndexedRule& rule = index.rules()[rules[i]];
    out += "  " + line_number(rule.conclusion.span.line) + ": " + rule_text(rule) + "\n";
  }
  if (rules.size() > kListedRules)
    out += "  ... и ещё " + std::to_string(rules.size() - kListedRules) + "\n";
}

// The table must be the one the indices were made for: hypotheses for hypothesis indices,
// terminals for terminal ones. Past the limit the list ends in dots without a count.
std::string declared_lines(const std::vector<std::size_t>& declarations,
                           const std::vector<Declaration>& table) {
  std::string out;
  for (std::size_t i = 0; i < declarations.size() && i < kListedRules; ++i)
    out += (i ? ", " : "") + line_number(table[declarations[i]].span.line);
  if (declarations.size() > kListedRules) out += ", ...";
  return out;
}

std::string node_hover(const DocumentIndex& index, const std::string& text) {
  const NodeFacts* facts = index.node(text);
  if (!facts) return {};
  std::string out = quoted(text) + ": ";
  std::string what;
  if (!facts->hypothesis.empty())
    what = "гипотеза (" + declared_lines(facts->hypothesis, index.hypotheses()) + ")";
  // A node may be declared both ways; the two descriptions are then joined by a semicolon.
  if (!facts->terminal.empty())
    what += (what.empty() ? "" : "; ") +
            std::string("терминальный узел, его значение спрашивают (") +
            declared_lines(facts->terminal, index.terminals()) + ")";
  // Reached for a node with neither declaration, so what it is depends on whether some rule
  // concludes it.
  if (what.empty())
    what = facts->concluded_by.empty()
               ? "узел без значения: он не терминальный и его не выводит ни одно правило"
               : "промежуточный узел: его выводят правила";
  out += what + "\n";
  list_rules(out, "Выводится правилами", facts->concluded_by, index);
  list_rules(out, "Посылка правил", facts->used_by, index);
  // A hypothesis that no rule takes as a premise is not reported as unused, but a terminal node
  // is.
  if (facts->used_by.empty() && facts->hypothesis.empty())
    out += "\nНе используется ни одним правилом\n";
  return out;
}

// Each matching definition gets a line of its own, in file order. A name without one is described
// as a variable whose value is asked for, so the result is never empty.
std::string variable_hover(const DocumentIndex& index, const std::string& name) {
  std::string out;
  for (const Definition& d : index.definitions())
    if (d.variable.text == name)
      out += (out.empty() ? "" : "\n") + quoted(name) + " = " + cp866::to_utf8(d.expression) +
             " (определение, " + line_number(d.variable.span.line) + ")";
  if (out.empty()) out = quoted(name) + ": переменная, её значение спрашивают";
  return out + "\n";
}

}  // namespace

std::string rule_text(const IndexedRule& rule) {
  std::string condition;
  if (rule.kind == "f") {
    condition = cp866::to_utf8(rule.relation);
  } else {
    // Any kind other than "o" is joined as a conjunction; a single premise gets no joint at all.
    const char* joint = rule.kind == "o" ? " ИЛИ " : " И ";
    for (std::size_t i = 0; i < rule.premises.size(); ++i)
      condition += (i ? joint : "") + node_text(rule.premises[i]);
  }
  return "ЕСЛИ " + condition + " ТО " + cp866::to_utf8(rule.conclusion.text) + " (" +
         real_to_text(rule.certainty) + ")";
}

// Roles other than node and variable yield an empty text.
std::string hover_text(const DocumentIndex& index, const CursorTarget& target) {
  if (target.role == FieldRole::node) return node_hover(index, target.text);
  if (target.role == FieldRole::variable) return variable_hover(index, target.text);
  return {};
}

nlohmann::json hover(const Document& document, Position position) {
  const auto target = target_at(document, position);
  if (!target) return nullptr;
  const std::string text = hover_text(document.index(), *target);
  if (text.empty()) return nullptr;
  return {{"contents", {{"kind", "plaintext"}, {"value", text}}},
          {"range", to_json(range_of(target->span))}};
}

}  // namespace vur::lsp
