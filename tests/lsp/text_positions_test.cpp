// Positions of the protocol (UTF-16 units) over Cyrillic text and characters beyond the basic
// plane, line ends of every kind, and the diagnostics that land on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/diagnostics.h"
#include "lsp/document.h"
#include "lsp/unit_text.h"
#include "platform/cp866.h"

namespace vur::lsp {
namespace {

// "ёж" is 2 units in 4 bytes; the smile beyond the basic plane 2 units in 4 bytes.
const std::string kSmile = "\xF0\x9F\x98\x80";

TEST(UnitText, OneCp866BytePerUnit) {
  const UnitText text = to_unit_text("ёж\r\nжар");
  EXPECT_EQ(text.units, cp866::from_utf8("ёж\r\nжар"));
  EXPECT_TRUE(text.convertible());

  const UnitText smile = to_unit_text("аб" + kSmile + "в≤г");
  EXPECT_EQ(smile.units,
            cp866::from_utf8("аб") + "??" + cp866::from_utf8("в") + "?" + cp866::from_utf8("г"));
  EXPECT_EQ(smile.first_without_form, 2u);
  EXPECT_EQ(smile.first_without_form_units, 2u);

  const UnitText marked = to_unit_text("\xEF\xBB\xBFжар");
  EXPECT_TRUE(marked.byte_order_mark);
  EXPECT_TRUE(marked.convertible());
  EXPECT_EQ(marked.units.size(), 4u);
}

TEST(LineTable, CountsLfCrLfAndLoneCrAsLineEnds) {
  const std::string text = "a\nbb\r\nccc\rd\r\n";
  const LineTable lines(text);
  ASSERT_EQ(lines.size(), 5);
  const std::vector<std::string> expected = {"a", "bb", "ccc", "d", ""};
  for (long i = 0; i < lines.size(); ++i) EXPECT_EQ(lines.line(text, i), expected[i]) << i;
  EXPECT_EQ(lines.position(7), (Position{2, 1}));
  EXPECT_EQ(lines.position(0), (Position{0, 0}));
  // The loader ends lines at LF only: its fourth line is "d" on the protocol's line 3.
  EXPECT_EQ(loader_line_starts(text), (std::vector<long>{0, 1, 2, 4}));
}

struct OffsetCase {
  Position position;
  std::size_t offset;
};

TEST(Utf8Offset, CountsUtf16UnitsAndClampsBeyondTheEnd) {
  // Line 0: "ё" and "ж" 2 bytes each, the smile 4 bytes (2 units), "x"; line 1 from byte 11.
  const std::string text = "ёж" + kSmile + "x\r\nжар";
  const std::vector<OffsetCase> cases = {
      {{0, 0}, 0},  {{0, 1}, 2},  {{0, 2}, 4},  {{0, 3}, 4},  // inside the pair: its start
      {{0, 4}, 8},  {{0, 5}, 9},  {{0, 99}, 9}, {{1, 0}, 11},
      {{1, 2}, 15}, {{1, 3}, 17}, {{5, 0}, 17},
  };
  for (const OffsetCase& c : cases)
    EXPECT_EQ(utf8_offset(text, c.position), c.offset)
        << c.position.line << ":" << c.position.character;
}

TEST(ReplaceRange, EditsAcrossLinesInUnits) {
  std::string text = "ёж" + kSmile + "x\nжар\nлес";
  replace_range(text, {{0, 4}, {1, 1}}, "Ё");
  EXPECT_EQ(text, "ёж" + kSmile + "Ёар\nлес");
  replace_range(text, {{1, 3}, {1, 3}}, "!");
  EXPECT_EQ(text, "ёж" + kSmile + "Ёар\nлес!");
  replace_range(text, {{0, 0}, {9, 0}}, "");
  EXPECT_EQ(text, "");
}

std::vector<std::pair<long, int>> lines_and_severities(const nlohmann::json& diagnostics) {
  std::vector<std::pair<long, int>> out;
  for (const auto& d : diagnostics)
    out.emplace_back(d["range"]["start"]["line"].get<long>(), d["severity"].get<int>());
  return out;
}

TEST(DiagnosticPositions, FollowTheLinesTheEditorShows) {
  using Found = std::vector<std::pair<long, int>>;
  // After a lone CR the loader reads one line where the editor shows two.
  const Document lone_cr("terminal_node(\"a\")\rx\nbogus\n");
  EXPECT_EQ(lines_and_severities(diagnostics(lone_cr)), (Found{{0, 2}, {0, 2}, {2, 1}}));

  // A byte-order mark is no part of the first fact.
  const Document marked(
      "\xEF\xBB\xBFhypotesis_node(\"жар\")\nvur(\"s\",\"д\",\"жар\",\"pos\","
      "\"кашель\",\"empty\",\"empty\",0.5)\nterminal_node(\"кашель\")\n");
  EXPECT_TRUE(diagnostics(marked).empty()) << diagnostics(marked).dump();
}

TEST(DiagnosticPositions, CharacterWithoutCp866FormIsRefusedWhereItStands) {
  const Document smile("terminal_node(\"a\")\nterminal_node(\"ёж" + kSmile + "\")\n");
  const nlohmann::json found = diagnostics(smile);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["severity"], 1);
  EXPECT_EQ(found[0]["range"]["start"], (nlohmann::json{{"line", 1}, {"character", 17}}));
  EXPECT_EQ(found[0]["range"]["end"], (nlohmann::json{{"line", 1}, {"character", 19}}));
  EXPECT_EQ(found[0]["message"], "Знак U+1F600 в столбце 18 не имеет формы в кодировке CP866");
  // A question mark of the text itself is no such character.
  const Document question(
      "hypotesis_node(\"?\")\nterminal_node(\"a?\")\n"
      "vur(\"s\",\"д\",\"?\",\"pos\",\"a?\",\"empty\",\"empty\",1)\n");
  EXPECT_TRUE(diagnostics(question).empty()) << diagnostics(question).dump();
}

}  // namespace
}  // namespace vur::lsp
