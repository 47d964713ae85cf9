// What an editor asks about one rule file: its nodes, rules, declarations and definitions with
// the places they stand at. Only facts the loader reads count; a line it refuses gives nothing.
// Built once per version of the text and then only read: safe to read from several threads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lsp/unit_text.h"

namespace vur::lsp {

// A field's text in the document: its line and its columns.
struct TextSpan {
  long line = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// A node a rule names, with its polarity ("pos" or "neg").
struct RuleNode {
  std::string text;  // CP866
  bool negated = false;
  TextSpan span;
};

struct IndexedRule {
  std::string kind;  // "s", "a", "o", "f" (or whatever the file holds)
  RuleNode conclusion;
  std::vector<RuleNode> premises;  // the node premises; none for a rule of kind "f"
  std::string relation;            // the relation of a rule of kind "f"
  double certainty = 0;
};

// A terminal_node, hypotesis_node or the variable of a define.
struct Declaration {
  std::string text;  // CP866
  TextSpan span;
};

struct Definition {
  Declaration variable;
  std::string expression;
};

// Indices into the tables of the index, in file order.
struct NodeFacts {
  std::vector<std::size_t> concluded_by;  // rules
  std::vector<std::size_t> used_by;       // rules that have it as a premise
  std::vector<std::size_t> terminal;      // terminal declarations
  std::vector<std::size_t> hypothesis;    // hypothesis declarations
};

class DocumentIndex {
 public:
  // text: the document's units; lines: its lines; the first line's first unit is skipped when
  // the text begins with a byte-order mark.
  DocumentIndex(const UnitText& text, const LineTable& lines);

  const std::vector<IndexedRule>& rules() const { return rules_; }
  const std::vector<Declaration>& terminals() const { return terminals_; }
  const std::vector<Declaration>& hypotheses() const { return hypotheses_; }
  const std::vector<Definition>& definitions() const { return definitions_; }
  // None for a text no fact names.
  const NodeFacts* node(const std::string& text) const;
  // Every node text, in the order of its first appearance.
  const std::vector<std::string>& node_texts() const { return node_texts_; }
  // Every name that formulas use or definitions define, in the order of its first appearance.
  const std::vector<std::string>& variable_names() const { return variable_names_; }

 private:
  NodeFacts& facts(const std::string& text);
  void note_variable(std::string_view name);
  void note_formula(std::string_view formula);

  std::vector<IndexedRule> rules_;
  std::vector<Declaration> terminals_;
  std::vector<Declaration> hypotheses_;
  std::vector<Definition> definitions_;
  std::unordered_map<std::string, NodeFacts> nodes_;
  std::vector<std::string> node_texts_;
  std::vector<std::string> variable_names_;
  std::unordered_set<std::string> variables_seen_;
};

// A name at a column of a formula, as the formula reader takes names apart (a letter, then
// letters, digits and "_"): its columns. Empty when the column is in no name.
struct NameAt {
  std::size_t begin = 0;
  std::size_t end = 0;
};
NameAt name_at(std::string_view line, std::size_t column);

}  // namespace vur::lsp
