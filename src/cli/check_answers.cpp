/*
 * Checks an answers file in two passes over one rule set model. The first parses the text with
 * consult's own reader, blanking each line it refuses and parsing again until the text is
 * accepted. The second walks the rules down from the hypotheses to learn which nodes and variables
 * a consultation can reach, then warns of unused entries that lie outside them. The second pass
 * needs a parsed file, so when no attempt succeeds just the refusals are returned.
 */
#include "cli/check_answers.h"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/check_nodes.h"
#include "cli/consult_answers.h"
#include "cli/finding_text.h"
#include "engine/formula/formula_tokens.h"
#include "engine/formula/relation.h"
#include "platform/cp866.h"

namespace vur::cli {

namespace {

// More refused lines than this and the rest of the file is not looked at.
constexpr std::size_t kMostRefusals = 1000;

// Where each line of the text begins, as the answers reader cuts it.
std::vector<std::size_t> line_starts(std::string_view text) {
  // A carriage return ends lines only in a text without a single line feed; with CRLF the CR stays
  // at the end of its line. A terminator that closes the text starts no further line: "a=1\nb=2\n"
  // gives 0 and 4.
  const char end = text.find('\n') == std::string_view::npos ? '\r' : '\n';
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == end && i + 1 < text.size()) starts.push_back(i + 1);
  return starts;
}

// Cuts at the last '=', so a key may hold one itself: "a=b=5" gives "a=b". A line with no '=' is
// all key. Terminators are stripped first because a CRLF line, and the last line of the text, can
// arrive here with theirs.
std::string_view key_of(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  const std::size_t eq = line.rfind('=');
  return trim_blanks(eq == std::string_view::npos ? line : line.substr(0, eq));
}

// What a consultation can ask: the terminal nodes below a hypothesis, and the variables of the
// relational rules below one (through the definitions they name).
struct Asked {
  std::vector<bool> node;
  std::set<std::string> variables;  // lower-cased
};

void add_variables(const FactStore& store, std::string_view formula, Asked& asked,
                   std::set<std::string>& definitions_seen) {
  std::string_view rest = formula;
  while (auto read = read_formula_token(rest)) {
    rest = read->rest;
    if (read->token.kind != TokenKind::var) continue;
    // The name as typed, cut from the formula just before rest, since token.name is lower-cased;
    // this relies on both having the same length.
    const std::string_view written =
        std::string_view(rest.data() - read->token.name.size(), read->token.name.size());
    if (auto definition = definition_text(store, written)) {
      // Inserted before the descent, so definitions that name each other end the recursion instead
      // of repeating it.
      if (definitions_seen.insert(std::string(written)).second)
        add_variables(store, *definition, asked, definitions_seen);
      continue;
    }
    asked.variables.insert(read->token.name);
  }
}

Asked what_is_asked(const RuleSetModel& model) {
  Asked asked;
  asked.node.assign(model.nodes.size(), false);
  std::vector<bool> reached(model.nodes.size(), false);
  std::vector<NodeId> todo;
  for (NodeId n = 0; n < model.nodes.size(); ++n)
    if (model.nodes[n].hypothesis_line != 0) {
      reached[n] = true;
      todo.push_back(n);
    }
  std::set<std::string> definitions_seen;
  while (!todo.empty()) {
    const NodeId n = todo.back();
    todo.pop_back();
    if (model.nodes[n].terminal_line != 0) {
      asked.node[n] = true;
      continue;  // a terminal node is asked, not worked out
    }
    for (std::uint32_t r : model.rules_of(n)) {
      const CheckedRule& c = model.rules[r];
      if (c.shape == RuleShape::relational) {
        add_variables(model.store, c.rule->premise1.view(), asked, definitions_seen);
        continue;
      }
      if (!has_node_premises(c.shape)) continue;
      for (NodeId p : {c.premise1, c.premise2})
        if (p != kNoNode && !reached[p]) {
          reached[p] = true;
          todo.push_back(p);
        }
    }
  }
  return asked;
}

// The terminal node whose text a key looks like, by the key of look-alike texts.
class LookAlikeTerminals {
 public:
  explicit LookAlikeTerminals(const RuleSetModel& model) {
    // emplace keeps the first entry, so of several terminals sharing a look-alike key the one with
    // the lowest NodeId is named.
    for (NodeId n = 0; n < model.nodes.size(); ++n)
      if (model.nodes[n].terminal_line != 0) by_key_.emplace(look_alike_key(model.text(n)), n);
  }
  std::optional<NodeId> find(std::string_view text) const {
    auto it = by_key_.find(look_alike_key(text));
    return it == by_key_.end() ? std::nullopt : std::optional<NodeId>(it->second);
  }

 private:
  std::unordered_map<std::string, NodeId> by_key_;
};

// The reader's message in CP866, its « » (which CP866 lacks) as plain quotes.
std::string refusal_text(std::string utf8) {
  for (const std::string_view mark : {"«", "»"})
    for (std::size_t at; (at = utf8.find(mark)) != std::string::npos;)
      utf8.replace(at, mark.size(), "\"");
  return cp866::from_utf8(utf8);
}

}  // namespace

Findings check_answers_text(std::string_view text, const RuleSetModel& model) {
  Findings out;
  const LookAlikeTerminals terminals(model);
  auto look_alike = [&](std::string_view key, NodeId node) {
    return "ключ "_cp + shown(key) + " похож на узел "_cp + shown(model.text(node)) +
           " строки "_cp + std::to_string(model.nodes[node].terminal_line) +
           ", но не совпадает с ним: этот ответ не будет использован"_cp;
  };
  // The reader stops at the first line it refuses: that line is taken out and the file read
  // again, so that every refused line is named.
  std::string readable(text);
  const std::vector<std::size_t> starts = line_starts(readable);
  std::optional<AnswersFile> answers;
  for (std::size_t refusals = 0; !answers && refusals <= kMostRefusals; ++refusals) {
    try {
      // A throw from the constructor leaves answers empty, which keeps the loop going.
      answers.emplace(readable, model.store);
    } catch (const AnswersFileError& e) {
      const auto line = static_cast<std::size_t>(e.line());
      // Lines count from 1; the bounds keep starts[line - 1] in range.
      if (line == 0 || line > starts.size()) break;
      const std::size_t from = starts[line - 1];
      const std::size_t to = line < starts.size() ? starts[line] - 1 : readable.size();
      const std::string_view key = key_of(std::string_view(readable).substr(from, to - from));
      // A key that is exactly a node's text keeps the reader's own message; only one that matches
      // no node is tried as a look-alike.
      const auto node =
          key.empty() || model.find(key) != kNoNode ? std::nullopt : terminals.find(key);
      out.push_back(
          {e.line(), Severity::error, node ? look_alike(key, *node) : refusal_text(e.what())});
      // Blanks rather than removal keep the length, so starts and the reader's line numbers still
      // fit on the next attempt.
      std::fill(readable.begin() + static_cast<std::ptrdiff_t>(from),
                readable.begin() + static_cast<std::ptrdiff_t>(to), ' ');
    }
  }
  if (!answers) return out;

  const Asked asked = what_is_asked(model);
  for (const AnswersFile::Entry& entry : answers->unused()) {
    if (entry.node) {
      const NodeId n = model.find(entry.key);
      // The kNoNode test must come first: it is no index into asked.node.
      if (n != kNoNode && asked.node[n]) continue;
      out.push_back(
          {entry.line, Severity::warning,
           "ключ "_cp + shown(entry.key) +
               " никогда не спрашивается: ни одна гипотеза не доходит до этого вопроса"_cp});
      continue;
    }
    if (asked.variables.contains(entry.key)) continue;
    if (auto node = terminals.find(entry.key)) {
      out.push_back({entry.line, Severity::warning, look_alike(entry.key, *node)});
      continue;
    }
    out.push_back({entry.line, Severity::warning,
                   "ключ "_cp + shown(entry.key) +
                       " никогда не спрашивается: это не вопрос набора правил, и ни одна формула "
                       "не использует такую переменную"_cp});
  }
  // Refusals were gathered before warnings; sorting interleaves them by line.
  std::stable_sort(out.begin(), out.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  return out;
}

}  // namespace vur::cli
