// The findings of the rule-file check over the text an editor holds, as diagnostics of the
// protocol. Safe to call from several threads on documents that do not change meanwhile.
#pragma once

#include <nlohmann/json.hpp>

#include "lsp/document.h"

namespace vur::lsp {

// The Diagnostic[] of the document: one per finding, over the whole line it names, errors with
// severity 1 and warnings with 2. A text with a character that has no CP866 form is refused as
// the loader refuses such a file: one error at that character.
nlohmann::json diagnostics(const Document& document);

}  // namespace vur::lsp
