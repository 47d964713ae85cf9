// The hover of a node text: what the node is, the rules that conclude it and the rules that use
// it, with their lines; of a formula name: its definitions.
// Not for several threads on one document at once: its index is built at the first use.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "lsp/cursor_target.h"
#include "lsp/document.h"

namespace vur::lsp {

// The Hover of the protocol, or null where there is nothing to tell.
nlohmann::json hover(const Document& document, Position position);

// The hover's text (UTF-8) for a target; empty where there is nothing to tell.
std::string hover_text(const DocumentIndex& index, const CursorTarget& target);

// One rule in a line, e.g. "ЕСЛИ кашель И НЕ насморк ТО грипп (0.8)" (UTF-8).
std::string rule_text(const IndexedRule& rule);

}  // namespace vur::lsp
