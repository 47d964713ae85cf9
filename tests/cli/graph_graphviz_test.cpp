// The DOT text handed to Graphviz itself: it must be accepted without a warning, give the nodes
// and edges expected, and show every text as it is in the rule file.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cli/graph_command.h"
#include "cli/graph_dot.h"
#include "run_command.h"
#include "support/screen.h"

namespace vur {
namespace {

using test::cp;

const std::string kExamples = std::string(VUR_SOURCE_DATA_DIR) + "/examples/";
const std::string kAwkward = std::string(VUR_TEST_FIXTURE_DIR) + "/cli/awkward.rul";

// The SVG that dot makes of the text; the test fails when dot refuses it or warns.
std::string svg_of(const std::string& dot) {
  test::TempDir dir;
  dir.write("network.dot", dot);
  const auto result = e2e::run_command({"dot", "-Tsvg", (dir.path() / "network.dot").string()});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output.find("Warning"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("Error"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("</svg>"), std::string::npos) << result.output;
  return result.output;
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string xml_unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const auto end = text.find(';', i);
    const std::string entity = text.substr(i + 1, end - i - 1);
    if (entity == "quot")
      out += '"';
    else if (entity == "lt")
      out += '<';
    else if (entity == "gt")
      out += '>';
    else if (entity == "amp")
      out += '&';
    else if (entity.size() > 1 && entity[0] == '#')
      out += static_cast<char>(std::stoi(entity.substr(1)));
    else
      out += "&" + entity + ";";
    i = end;
  }
  return out;
}

// The texts drawn in a piece of SVG, in order.
std::vector<std::string> texts_in(const std::string& svg) {
  std::vector<std::string> texts;
  for (auto at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
    const auto begin = svg.find('>', at) + 1;
    texts.push_back(xml_unescaped(svg.substr(begin, svg.find("</text>", begin) - begin)));
  }
  return texts;
}

struct DrawnNode {
  std::string fill;
  std::vector<std::string> texts;
  bool operator==(const DrawnNode&) const = default;
};

// Each drawn node by its graph id: the fill of its first shape and its texts.
std::map<std::string, DrawnNode> drawn_nodes(const std::string& svg) {
  std::map<std::string, DrawnNode> nodes;
  const std::string start = "class=\"node\">";
  for (auto at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
    const std::string group = svg.substr(at, svg.find("</g>", at) - at);
    const auto title = group.find("<title>") + 7;
    const auto fill = group.find("fill=\"") + 6;
    nodes[group.substr(title, group.find("</title>") - title)] = {
        group.substr(fill, group.find('"', fill) - fill), texts_in(group)};
  }
  return nodes;
}

TEST(GraphvizAcceptsTheNetwork, ExamplesAndAwkwardTextsWithTheirNodesAndEdges) {
  struct Case {
    std::string file;
    int nodes;  // node texts, junctions, expressions and definitions
    int edges;
  };
  const std::vector<Case> cases = {
      {kExamples + "loan.rul", 6 + 1 + 3 + 2, 9 + 3},
      {kExamples + "car.rul", 11 + 4, 14},
      {kExamples + "triage.rul", 11 + 4, 15},
      {kAwkward, 9 + 2 + 1 + 3, 10 + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const FactStore store = read_rule_file(c.file);
    for (const std::string& svg : {svg_of(rule_network_dot(store)),
                                   svg_of(rule_network_dot(store, values_in_store(store)))}) {
      EXPECT_EQ(count(svg, "class=\"node\""), c.nodes);
      EXPECT_EQ(count(svg, "class=\"edge\""), c.edges);
    }
  }
}

TEST(GraphvizAcceptsTheNetwork, EveryTextIsDrawnAsItStandsInTheFile) {
  std::vector<std::string> texts = texts_in(svg_of(rule_network_dot(read_rule_file(kAwkward))));
  std::vector<std::string> expected = {
      // node texts; a newline breaks the line, a TAB is a blank, control bytes their glyphs
      R"(он сказал "да")",
      "digraph",
      R"(C:\путь\файл\)",
      "две",
      "строки",
      "{a|b} <html><b>жирный</b></html>",
      R"(x -> y; n1 [label="z"] // #)",
      "&lt; & &amp;",
      "табуляция и☺знак⌂",
      "промежуточный узел",
      // the expression, the definitions and the junctions
      "k + k*2 >= m",
      "k = a*2",
      "m = k+1",
      "не используется = b",
      "И",
      "ИЛИ",
      // the certainties of the rules
      "0.8",
      "0.7",
      "0.5",
      "0.9",
      "1",
      "0.25",
  };
  std::sort(texts.begin(), texts.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(texts, expected);
}

TEST(GraphvizAcceptsTheNetwork, NodesColouredAndLabelledAfterAConsultation) {
  // The consultation of the README: the loan is granted with 0.7; "залог достаточен" got no value.
  ConsultationValues values;
  values.nodes[cp("выдать кредит")] = {0.7, ValueSource::derived};
  values.nodes[cp("отказать в кредите")] = {-0.3, ValueSource::derived};
  values.nodes[cp("доход достаточен")] = {0.9, ValueSource::derived};
  values.nodes[cp("постоянная работа")] = {0.8, ValueSource::asked};
  values.nodes[cp("были просрочки")] = {1, ValueSource::asked};
  values.relations[cp("нагрузка <= 0.4")] = 1;
  values.relations[cp("нагрузка <= 0.6")] = -1;
  const auto nodes =
      drawn_nodes(svg_of(rule_network_dot(read_rule_file(kExamples + "loan.rul"), values)));
  const std::map<std::string, DrawnNode> expected = {
      {"n1", {"#79d379", {"выдать кредит", "0.7"}}},
      {"n2", {"#ffc6c6", {"отказать в кредите", "-0.3"}}},
      {"n3", {"#66cd66", {"постоянная работа", "0.8"}}},
      {"n4", {"#40c040", {"были просрочки", "1"}}},
      {"n5", {"#53c653", {"доход достаточен", "0.9"}}},
      {"n6", {"#c0c0c0", {"залог достаточен"}}},
      {"x1", {"#40c040", {"нагрузка <= 0.4", "1"}}},
      {"x2", {"#c0c0c0", {"ltv < 0.8"}}},
      {"x3", {"#ff4040", {"нагрузка <= 0.6", "-1"}}},
      {"d1", {"none", {"нагрузка = платеж/доход"}}},
      {"d2", {"none", {"ltv = кредит/залог"}}},
      {"j1", {"none", {"И"}}},
  };
  EXPECT_EQ(nodes, expected);
}

// The tooltips of the drawn nodes by graph id, as Graphviz writes them into the SVG.
std::map<std::string, std::string> tooltips(const std::string& svg) {
  std::map<std::string, std::string> found;
  const std::string start = "class=\"node\">";
  for (auto at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
    // Up to the comment that opens the next node or edge.
    const std::string group = svg.substr(at, svg.find("\n<!--", at) - at);
    const auto title = group.find("<title>") + 7;
    const auto tip = group.find("xlink:title=\"");
    if (tip == std::string::npos) continue;
    const auto begin = tip + 13;
    found[group.substr(title, group.find("</title>") - title)] =
        xml_unescaped(group.substr(begin, group.find('"', begin) - begin));
  }
  return found;
}

std::size_t characters(const std::string& utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

TEST(GraphvizAcceptsTheNetwork, ALongTextIsWrappedAndCutWithTheWholeTextInTheTooltip) {
  // Far beyond the 16 KiB Graphviz takes in one quoted string, with quotes and a run of letters
  // without a blank longer than a line.
  std::string long_text;
  for (int i = 0; long_text.size() < 40000; ++i)
    long_text += "слово \"" + std::to_string(i) + "\" и еще ";
  long_text += std::string(100, 'x');
  const std::string premise = "кашель";
  FactStore store;
  store.hypotesis_node.add_last({cp(long_text)});
  store.terminal_node.add_last({cp(premise)});
  store.vur.add_last(Rule{"s", cp("д"), cp(long_text), "pos", cp(premise), "empty", "empty", 0.5});
  store.vur.add_last(Rule{"f", cp("д"), cp(long_text), "pos", "z > 1", "empty", "empty", 0.5});
  store.define.add_last({"z", cp(long_text)});
  for (const bool filled : {false, true}) {
    SCOPED_TRACE(filled);
    ConsultationValues values;
    values.nodes[cp(long_text)] = {0.5, ValueSource::derived};
    const std::string svg =
        svg_of(filled ? rule_network_dot(store, values) : rule_network_dot(store));
    const auto nodes = drawn_nodes(svg);
    for (const char* id : {"n1", "d1"}) {
      SCOPED_TRACE(id);
      const std::vector<std::string>& lines = nodes.at(id).texts;
      // Six lines of the text and, after a consultation, the value under them.
      ASSERT_EQ(lines.size(), std::string(id) == "n1" && filled ? 7u : 6u);
      for (std::size_t i = 0; i < 6; ++i) EXPECT_LE(characters(lines[i]), 60u) << lines[i];
      EXPECT_EQ(lines[5].substr(lines[5].size() - 3), "...");
      const std::string start = std::string(id) == "d1" ? "z = слово \"0\"" : "слово \"0\"";
      EXPECT_EQ(lines[0].rfind(start, 0), 0u) << lines[0];
    }
    if (filled) {
      EXPECT_EQ(nodes.at("n1").texts.back(), "0.5");
    }
    const auto tips = tooltips(svg);
    EXPECT_EQ(tips.at("n1"), long_text);
    EXPECT_EQ(tips.at("d1"), "z = " + long_text);
    // Short texts keep their whole label and get no tooltip.
    EXPECT_EQ(nodes.at("n2").texts.front(), premise);
    EXPECT_EQ(tips.count("n2"), 0u);
  }
}

}  // namespace
}  // namespace vur
