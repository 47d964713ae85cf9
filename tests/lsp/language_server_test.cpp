// The server as an editor meets it: a scripted client through the real message framing, over
// the same rule file saved as CP866 and as UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/check_rule_set.h"
#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "scripted_client.h"
#include "support/files.h"

namespace vur::lsp::test {
namespace {

const std::string kUri = "file:///work/cyrillic.rul";

// Splits at line feeds and drops a carriage return before them, so that the index of a line is its
// line number in the protocol. A text that ends in a line feed gives an empty last line: "a\nb\n"
// becomes "a", "b" and "".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Equality is let in for the empty line after a final line feed; with a strict comparison it
  // would be lost.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    // Without this the last line would set start to npos + 1, which wraps to 0, and the loop would
    // begin again without end.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The UTF-16 units of a UTF-8 text.
long units(const std::string& utf8) {
  long n = 0;
  // Continuation bytes count nothing, a lead byte counts one unit, and a lead byte from 0xF0 up
  // counts two, as such a character is a surrogate pair in UTF-16. The four bytes of "ёж" give 1 +
  // 0 + 1 + 0 = 2.
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80 ? (c >= 0xF0 ? 2 : 1) : 0;
  return n;
}

// The column where `part` begins in the line, counted in UTF-16 units, after `after`.
long column_of(const std::string& line, const std::string& part, const std::string& after = "") {
  // The text in `after` has to occur in the line, as its position is used unchecked. It serves to
  // skip an earlier occurrence of `part`.
  const std::size_t from = after.empty() ? 0 : line.find(after) + after.size();
  const std::size_t at = line.find(part, from);
  // ASSERT_NE needs a function returning void, so a missing part is only recorded as a failure;
  // the function then goes on and returns the width of the whole line.
  EXPECT_NE(at, std::string::npos) << part << " not in " << line;
  return units(line.substr(0, at));
}

// A range within one line as the protocol writes it: line and columns from 0, the end exclusive.
json range_json(long line, long start, long end) {
  return {{"start", {{"line", line}, {"character", start}}},
          {"end", {{"line", line}, {"character", end}}}};
}

// The lines (from 0) and severities of a publishDiagnostics notification.
std::vector<std::pair<long, int>> lines_and_severities(const json& published) {
  std::vector<std::pair<long, int>> out;
  for (const json& d : published["diagnostics"])
    out.emplace_back(d["range"]["start"]["line"].get<long>(), d["severity"].get<int>());
  return out;
}

// Takes the whole reply and not its result, and keeps the server's order, which one comparison
// below relies on.
std::vector<std::string> labels(const json& completion_reply) {
  std::vector<std::string> out;
  for (const json& item : completion_reply["result"]["items"]) out.push_back(item["label"]);
  return out;
}

struct FileCase {
  const char* fixture;
  bool cp866;  // the editor decodes the file from CP866
};

class ScriptedClient : public ::testing::TestWithParam<FileCase> {
 protected:
  // The text the editor holds after opening the file: UTF-8 whatever the file's encoding.
  std::string editor_text() const {
    const std::string bytes = vur::test::fixture_bytes(GetParam().fixture);
    // An editor sends UTF-8 in its messages, so the CP866 file is decoded here and both parameters
    // run the same script with the same expectations.
    return GetParam().cp866 ? cp866::to_utf8(bytes) : bytes;
  }
};

// The whole session is written in advance and run in one go; only then are the replies looked up
// by request id and the diagnostics by their order. The positions are therefore worked out from
// the text before any reply is known.
TEST_P(ScriptedClient, OpenChangeHoverDefinitionCompletionSymbolsShutdown) {
  const std::string text = editor_text();
  const std::vector<std::string> line = lines_of(text);
  ASSERT_GE(line.size(), 10u);
  // Many columns below are derived from this line, so the test stops here if the fixture has other
  // content.
  ASSERT_EQ(line[5], R"(vur("s","н","ёж в тумане","pos","туман \"густой\"","empty","empty",1.5))");

  const long cf_at = column_of(line[5], "1.5");
  // An incremental change: only the three characters of the number are replaced, and as the new
  // text is equally long no other column moves.
  const json fix_certainty = {{"range", range_json(5, cf_at, cf_at + 3)}, {"text", "0.5"}};
  // Breaks off inside the quotes of the premise, after the two letters that the completion is to
  // replace.
  const std::string typed = R"(vur("s","д","ёж в тумане","pos","ту)";
  const long end_of_text = units(line[10]);  // the empty line after the last line end
  const json add_line = {{"range", range_json(10, 0, end_of_text)}, {"text", typed}};
  auto position = [](long l, long c) { return position_params(kUri, l, c); };

  // The order matters: requests 2 to 5 see the text with the mended certainty, 6 to 8 also the
  // half-typed line. In request 4 the search starts after "pos", since the conclusion of that line
  // also contains туман.
  const std::vector<json> script = {
      request(1, "initialize",
              {{"processId", nullptr},
               {"capabilities",
                {{"textDocument",
                  {{"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}}}}}}}),
      notification("initialized"),
      notification("textDocument/didOpen",
                   {{"textDocument",
                     {{"uri", kUri}, {"languageId", "rul"}, {"version", 1}, {"text", text}}}}),
      notification("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                                              {"contentChanges", {fix_certainty}}}),
      request(2, "textDocument/hover", position(4, column_of(line[4], "ёлка") + 2)),
      request(3, "textDocument/hover", position(4, column_of(line[4], "ёж в тумане"))),
      request(4, "textDocument/definition",
              position(5, column_of(line[5], "туман", R"("pos",")") + 3)),
      request(5, "textDocument/definition", position(4, column_of(line[4], "ель"))),
      notification("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 3}}},
                                              {"contentChanges", {add_line}}}),
      request(6, "textDocument/completion", position(10, units(typed))),
      request(7, "textDocument/completion", position(7, column_of(line[7], "рост") + 2)),
      request(8, "textDocument/documentSymbol", text_document(kUri)),
      request(9, "shutdown"),
      notification("exit"),
  };
  std::vector<std::string> chunks;
  // Each message gets a frame of its own, as an editor would send it.
  for (const json& m : script) chunks.push_back(framed(m));
  const Session session = run_script(chunks);
  // By the protocol the server ends with status 0 only when shutdown came before exit.
  EXPECT_EQ(session.status, 0);

  const json capabilities = session.reply(1)["result"]["capabilities"];
  // In the protocol 2 stands for incremental changes, the form in which the script sends its
  // edits.
  EXPECT_EQ(capabilities["textDocumentSync"]["change"], 2);
  EXPECT_EQ(capabilities["hoverProvider"], true);
  EXPECT_EQ(capabilities["definitionProvider"], true);
  EXPECT_EQ(capabilities["documentSymbolProvider"], true);
  EXPECT_TRUE(capabilities.contains("completionProvider"));

  // On open: the check's findings of the file on disk, at their lines, with their severities;
  // after each change again.
  const std::vector<json> published = session.diagnostics();
  // One for the opening and one for each of the two changes; the indexing below needs all three.
  ASSERT_EQ(published.size(), 3u);
  EXPECT_EQ(published[0]["version"], 1);
  using Found = std::vector<std::pair<long, int>>;
  // Pairs of a line counted from 0 and a severity, where the protocol has 1 for an error and 2 for
  // a warning.
  EXPECT_EQ(lines_and_severities(published[0]), (Found{{3, 2}, {5, 2}, {9, 1}}));
  // A diagnostic whole: no member missing, none more.
  const json& out_of_range = published[0]["diagnostics"][1];
  EXPECT_EQ(out_of_range, (json{{"range", range_json(5, 0, units(line[5]))},
                                {"severity", 2},
                                {"source", "vurshell"},
                                {"message", "коэффициент определенности правила 1.5 вне [0, 1]"}}));
  EXPECT_EQ(published[1]["version"], 2);
  // With the certainty mended the rule counts: «ель» now reaches the hypothesis by two paths.
  EXPECT_EQ(lines_and_severities(published[1]), (Found{{2, 2}, {3, 2}, {9, 1}}));
  EXPECT_EQ(published[2]["version"], 3);

  // The check gets the bytes as they are on disk, the server got them as an editor's text. The
  // messages must agree in both encodings, and only with the first diagnostics, as the later ones
  // belong to changed text.
  const cli::Findings on_disk =
      cli::check_rule_text(rule_file_text(vur::test::fixture_bytes(GetParam().fixture)));
  ASSERT_EQ(on_disk.size(), published[0]["diagnostics"].size());
  for (std::size_t i = 0; i < on_disk.size(); ++i)
    EXPECT_EQ(published[0]["diagnostics"][i]["message"], cp866::to_utf8(on_disk[i].text));

  const json terminal = session.reply(2)["result"];
  const std::string terminal_text = terminal["contents"]["value"];
  EXPECT_NE(terminal_text.find("\"ёлка\": терминальный узел"), std::string::npos) << terminal_text;
  EXPECT_NE(terminal_text.find("(строка 2)"), std::string::npos) << terminal_text;
  EXPECT_NE(terminal_text.find("Посылка правил (1):\n  строка 5: ЕСЛИ ёлка И НЕ ель ТО ёж в тумане "
                               "(0.5)"),
            std::string::npos)
      << terminal_text;
  const long elka = column_of(line[4], "ёлка");
  // The request pointed two letters into the word, but the range covers all four.
  EXPECT_EQ(terminal["range"], range_json(4, elka, elka + 4));

  const std::string hypothesis = session.reply(3)["result"]["contents"]["value"];
  EXPECT_NE(hypothesis.find("\"ёж в тумане\": гипотеза (строка 1)"), std::string::npos)
      << hypothesis;
  EXPECT_NE(hypothesis.find("Выводится правилами (3):"), std::string::npos) << hypothesis;
  // The certainty 0.5 shows that the hover works on the changed text and not on the text first
  // opened. The quotes appear without the backslashes of the file.
  EXPECT_NE(hypothesis.find("строка 6: ЕСЛИ туман \"густой\" ТО ёж в тумане (0.5)"),
            std::string::npos)
      << hypothesis;
  EXPECT_NE(hypothesis.find("строка 8: ЕСЛИ вес>=рост*2 ТО ёж в тумане (0.4)"), std::string::npos)
      << hypothesis;

  // A derived premise leads to the rule that concludes it; a terminal one to its declaration.
  const long fog = column_of(line[6], "туман", R"("д",")");
  const json to_rule = json::array(
      {{{"uri", kUri}, {"range", range_json(6, fog, fog + units(R"(туман \"густой\")"))}}});
  EXPECT_EQ(session.reply(4)["result"], to_rule);
  const long fir = column_of(line[2], "ель");
  EXPECT_EQ(session.reply(5)["result"],
            json::array({{{"uri", kUri}, {"range", range_json(2, fir, fir + 3)}}}));

  // Completion in the quotes being typed offers the node texts, written as the file writes
  // them, in place of what was typed.
  const json nodes = session.reply(6);
  const std::vector<std::string> node_labels = labels(nodes);
  // The loop below passes silently if this item is absent, so its presence is tested here first.
  EXPECT_NE(std::find(node_labels.begin(), node_labels.end(), "туман \"густой\""),
            node_labels.end());
  EXPECT_NE(std::find(node_labels.begin(), node_labels.end(), "ёлка"), node_labels.end());
  for (const json& item : nodes["result"]["items"]) {
    if (item["label"] != "туман \"густой\"") continue;
    // The label is shown plainly, but the inserted text needs its escapes, or its quotes would end
    // the string in the file.
    EXPECT_EQ(item["textEdit"]["newText"], R"(туман \"густой\")");
    // Two units back from the cursor is where ту begins: the typed line is 35 units long, so the
    // range is 33 to 35.
    const long open = units(typed) - 2;
    EXPECT_EQ(item["textEdit"]["range"], range_json(10, open, units(typed)));
  }
  const std::vector<std::string> names = labels(session.reply(7));
  // The cursor stands in the middle of рост, yet names that do not begin with ро are offered as
  // well; the comparison also fixes their order.
  EXPECT_EQ(names, (std::vector<std::string>{"вес", "рост", "высота"}));

  const json symbols = session.reply(8)["result"];
  ASSERT_EQ(symbols.size(), 4u);
  EXPECT_EQ(symbols[0]["name"], "ёж в тумане");
  // In the protocol's symbol kinds 5 is a class, here a hypothesis, and 8 is a field, here a
  // terminal node.
  EXPECT_EQ(symbols[0]["kind"], 5);
  EXPECT_EQ(symbols[1]["name"], "ёлка");
  EXPECT_EQ(symbols[1]["kind"], 8);
  EXPECT_EQ(symbols[3]["name"], "лишний узел");
  // The selection is the name alone: 11 units from column 15, so it ends at 26.
  EXPECT_EQ(symbols[3]["selectionRange"], range_json(3, 15, 26));

  // The protocol answers shutdown with a null result.
  EXPECT_EQ(session.reply(9)["result"], nullptr);
}

// GoogleTest does not accept a file path as a test name, so the last argument makes a plain word
// from the encoding.
INSTANTIATE_TEST_SUITE_P(Encodings, ScriptedClient,
                         ::testing::Values(FileCase{"lsp/cyrillic_cp866.rul", true},
                                           FileCase{"lsp/cyrillic_utf8.rul", false}),
                         [](const auto& info) { return info.param.cp866 ? "Cp866" : "Utf8"; });

}  // namespace
}  // namespace vur::lsp::test
