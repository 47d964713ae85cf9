// What stands at a position of a document: a node text, a formula name, or nothing the server
// knows about.
// Safe to call from several threads on a document that does not change meanwhile.
#pragma once

#include <optional>
#include <string>

#include "lsp/document.h"
#include "lsp/fact_line_scan.h"

namespace vur::lsp {

struct CursorTarget {
  // node: a node text field; variable: a name in a formula or the variable of a definition;
  // expression: a formula field where the position is on no name.
  FieldRole role = FieldRole::none;
  std::string text;  // CP866: the node text (escapes turned back) or the name
  TextSpan span;     // the field's text, or the name within the formula
};

// None outside any quoted field of a fact (while a line is typed, the string it ends in counts).
std::optional<CursorTarget> target_at(const Document& document, Position position);

}  // namespace vur::lsp
