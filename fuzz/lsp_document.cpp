// The language server's answers over any text an editor may hold: at every position of every
// line, hover, definition and completion answer without throwing, and every range they and the
// diagnostics and symbols give lies inside the document.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz_check.h"
#include "lsp/completion.h"
#include "lsp/diagnostics.h"
#include "lsp/document.h"
#include "lsp/hover.h"
#include "lsp/navigation.h"

namespace {

using nlohmann::json;
using vur::fuzz::require;

// Inputs longer than this are cut: every position of every line is tried.
constexpr std::size_t kMaxText = 4096;

void require_inside(const vur::lsp::Document& doc, const json& range) {
  for (const char* end : {"start", "end"}) {
    const long line = range[end]["line"];
    const long character = range[end]["character"];
    require(line >= 0 && line < doc.lines().size(), "a range's line is in the document");
    require(character >= 0 && static_cast<std::size_t>(character) <= doc.line(line)->size(),
            "a range's character is in its line");
  }
}

void require_locations_inside(const vur::lsp::Document& doc, const json& locations) {
  if (locations.is_null()) return;
  for (const json& l : locations) require_inside(doc, l["range"]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), std::min(size, kMaxText));
  const vur::lsp::Document doc(text);
  for (const json& d : vur::lsp::diagnostics(doc)) require_inside(doc, d["range"]);
  for (const json& s : vur::lsp::document_symbols(doc, "file:///f.rul", true)) {
    require_inside(doc, s["range"]);
    require_inside(doc, s["selectionRange"]);
    require(!s["name"].get<std::string>().empty(), "a symbol has a name");
  }
  for (long line = 0; line < doc.lines().size(); ++line) {
    const auto length = static_cast<long>(doc.line(line)->size());
    for (long character = 0; character <= length + 1; ++character) {
      const vur::lsp::Position at{line, character};
      const json hover = vur::lsp::hover(doc, at);
      if (!hover.is_null()) require_inside(doc, hover["range"]);
      require_locations_inside(doc, vur::lsp::definition(doc, "file:///f.rul", at));
      const json completion = vur::lsp::completion(doc, at);
      for (const json& item : completion["items"]) require_inside(doc, item["textEdit"]["range"]);
    }
  }
  return 0;
}
