/*
 * Answers where a node or formula name is defined and lists a document's declarations for an
 * outline. definition finds the target under the cursor and sends it, by role, to node_definition
 * or variable_definition, which turn index entries into locations. document_symbols does not look
 * at a cursor: it merges two tables of the index and writes them in one of two shapes. Both read
 * the index of the document they are given, so the spans belong to its text.
 */
#include "lsp/navigation.h"

#include <algorithm>

#include "lsp/cursor_target.h"
#include "lsp/protocol_json.h"
#include "platform/cp866.h"

namespace vur::lsp {

namespace {

// The protocol's SymbolKind: a hypothesis is what the rule set works out, a terminal node what
// it asks.
constexpr int kHypothesisSymbol = 5;  // Class
constexpr int kTerminalSymbol = 8;    // Field

// The sources are tried in order of preference and the first that yields something ends the
// search. A node concluded by two rules and also declared terminal gives the two conclusions, not
// the declaration.
nlohmann::json node_definition(const DocumentIndex& index, const std::string& uri,
                               const std::string& text) {
  const NodeFacts* facts = index.node(text);
  if (!facts) return nullptr;
  nlohmann::json out = nlohmann::json::array();
  for (std::size_t rule : facts->concluded_by)
    out.push_back(location(uri, index.rules()[rule].conclusion.span));
  if (out.empty())
    for (std::size_t t : facts->terminal) out.push_back(location(uri, index.terminals()[t].span));
  if (out.empty())
    for (std::size_t h : facts->hypothesis)
      out.push_back(location(uri, index.hypotheses()[h].span));
  return out.empty() ? nlohmann::json(nullptr) : out;
}

// A name may be defined more than once; all its definitions are returned, in file order.
nlohmann::json variable_definition(const DocumentIndex& index, const std::string& uri,
                                   const std::string& name) {
  nlohmann::json out = nlohmann::json::array();
  for (const Definition& d : index.definitions())
    if (d.variable.text == name) out.push_back(location(uri, d.variable.span));
  return out.empty() ? nlohmann::json(nullptr) : out;
}

// A symbol's name may not be empty.
std::string symbol_name(const std::string& cp866_text) {
  return cp866_text.empty() ? "\"\"" : cp866::to_utf8(cp866_text);
}

}  // namespace

nlohmann::json definition(const Document& document, const std::string& uri, Position position) {
  const auto target = target_at(document, position);
  if (!target) return nullptr;
  if (target->role == FieldRole::node) return node_definition(document.index(), uri, target->text);
  if (target->role == FieldRole::variable)
    return variable_definition(document.index(), uri, target->text);
  return nullptr;
}

nlohmann::json document_symbols(const Document& document, const std::string& uri,
                                bool hierarchical) {
  // Points into the index's tables, so sorting moves small entries and copies no texts. The index
  // must stay in place until the output is built.
  struct Symbol {
    const Declaration* declaration;
    int kind;
    const char* detail;
  };
  const DocumentIndex& index = document.index();
  std::vector<Symbol> symbols;
  for (const Declaration& h : index.hypotheses())
    symbols.push_back({&h, kHypothesisSymbol, "гипотеза"});
  for (const Declaration& t : index.terminals())
    symbols.push_back({&t, kTerminalSymbol, "терминальный узел"});
  std::stable_sort(symbols.begin(), symbols.end(), [](const Symbol& a, const Symbol& b) {
    return a.declaration->span.line < b.declaration->span.line;
  });
  nlohmann::json out = nlohmann::json::array();
  for (const Symbol& s : symbols) {
    const TextSpan& span = s.declaration->span;
    const std::string name = symbol_name(s.declaration->text);
    if (!hierarchical) {
      out.push_back({{"name", name}, {"kind", s.kind}, {"location", location(uri, span)}});
      continue;
    }
    // The full range covers the whole line so that it encloses the selection range, which the
    // protocol requires. The line is known to exist because the span was read from this document.
    const auto line_length = static_cast<long>(document.line(span.line)->size());
    const Range line{{span.line, 0}, {span.line, line_length}};
    out.push_back({{"name", name},
                   {"detail", s.detail},
                   {"kind", s.kind},
                   {"range", to_json(line)},
                   {"selectionRange", to_json(range_of(span))}});
  }
  return out;
}

}  // namespace vur::lsp
