// Completion inside the quotes of a fact: node texts where a node stands, formula names in a
// formula and in the variable of a definition.
// Not for several threads on one document at once: its index is built at the first use.
#pragma once

#include <nlohmann/json.hpp>

#include "lsp/document.h"

namespace vur::lsp {

// The CompletionList of the protocol; empty outside a node or formula field. Each item replaces
// what was typed in the field (or of the name) before the position. At most kMaxCompletions
// items: beyond that only those holding the typed text, and the list is marked incomplete.
nlohmann::json completion(const Document& document, Position position);

inline constexpr std::size_t kMaxCompletions = 1000;

}  // namespace vur::lsp
