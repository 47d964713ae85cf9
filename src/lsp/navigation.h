// Going to where a node or a name is defined, and the outline of a document.
// Not for several threads on one document at once: its index is built at the first use.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "lsp/document.h"

namespace vur::lsp {

// The Location[] of the definition of what stands at the position: for a node text the rules
// that conclude it, or else its terminal_node lines, or else its hypotesis_node lines; for a
// formula name its define lines. Null where there is none.
nlohmann::json definition(const Document& document, const std::string& uri, Position position);

// The hypotheses and the terminal nodes in file order: DocumentSymbol[] when hierarchical, else
// SymbolInformation[].
nlohmann::json document_symbols(const Document& document, const std::string& uri,
                                bool hierarchical);

}  // namespace vur::lsp
