/*
 * Builds the completion list for the field under the cursor. target_at() decides whether node
 * texts or variable names are offered; the document's index supplies them, and each becomes an
 * edit that replaces the text between the start of the field or name and the cursor. Texts stay in
 * CP866 until they are put into the JSON.
 */
#include "lsp/completion.h"

#include "engine/formula/formula_tokens.h"
#include "lsp/cursor_target.h"
#include "lsp/protocol_json.h"
#include "platform/cp866.h"

namespace vur::lsp {

namespace {

// The protocol's CompletionItemKind.
constexpr int kFieldItem = 5;
constexpr int kVariableItem = 6;
constexpr int kClassItem = 7;
constexpr int kValueItem = 12;

struct Candidate {
  // Points into the document's index, so candidates must not outlive it or a change to the
  // document.
  const std::string* text;  // CP866
  int kind;
  const char* detail;
};

Candidate node_candidate(const DocumentIndex& index, const std::string& text) {
  // Not null here: the texts come from node_texts(), and the index adds a text there only together
  // with its node entry.
  const NodeFacts* facts = index.node(text);
  // The order decides for a node with several roles: one that is both a hypothesis and a terminal
  // node is shown as a hypothesis.
  if (!facts->hypothesis.empty()) return {&text, kClassItem, "гипотеза"};
  if (!facts->terminal.empty()) return {&text, kFieldItem, "терминальный узел"};
  return {&text, kValueItem, facts->concluded_by.empty() ? "узел" : "промежуточный узел"};
}

}  // namespace

nlohmann::json completion(const Document& document, Position position) {
  nlohmann::json list = {{"isIncomplete", false}, {"items", nlohmann::json::array()}};
  const auto target = target_at(document, position);
  if (!target || target->role == FieldRole::none) return list;
  const DocumentIndex& index = document.index();
  std::vector<Candidate> candidates;
  if (target->role == FieldRole::node) {
    for (const std::string& text : index.node_texts())
      candidates.push_back(node_candidate(index, text));
  } else {
    for (const std::string& name : index.variable_names())
      candidates.push_back({&name, kVariableItem, "переменная"});
  }
  // What was typed before the position is replaced; in a formula away from any name, nothing.
  const bool on_name = target->role != FieldRole::expression;
  // With a field starting at column 10 and the cursor at 14, columns 10 to 14 are replaced and
  // text after the cursor stays. Away from a name the range is empty, and the empty typed text
  // matches every candidate.
  const std::size_t from =
      on_name ? target->span.begin : static_cast<std::size_t>(position.character);
  const std::string_view line = *document.line(position.line);
  const std::string typed =
      lower_case(line.substr(from, static_cast<std::size_t>(position.character) - from));
  const Range replaced{{position.line, static_cast<long>(from)}, position};
  const bool cut = candidates.size() > kMaxCompletions;
  for (const Candidate& c : candidates) {
    if (list["items"].size() == kMaxCompletions) break;
    // Node texts go between quotes, so they are inserted in escaped form, which is also the form
    // of the typed text they are compared with.
    const std::string inserted = target->role == FieldRole::node ? escaped(*c.text) : *c.text;
    if (cut && lower_case(inserted).find(typed) == std::string::npos) continue;
    const std::string utf8 = cp866::to_utf8(inserted);
    list["items"].push_back({{"label", cp866::to_utf8(*c.text)},
                             {"kind", c.kind},
                             {"detail", c.detail},
                             {"filterText", utf8},
                             {"textEdit", {{"range", to_json(replaced)}, {"newText", utf8}}}});
  }
  list["isIncomplete"] = cut;
  return list;
}

}  // namespace vur::lsp
