/*
 * Checks how a FactStore becomes DOT text, from the quoting of a single string and the colour of a
 * single certainty up to the whole network. Most network tests fill a store, call rule_network_dot
 * and pick out statements by graph id. Ids are part of what is checked: n for node texts, x for
 * expressions, d for definitions and j for junctions, each numbered from 1, so the order in which
 * facts are added decides the expected text. The later tests add ConsultationValues, which fill
 * and label the nodes, and check how those values are gathered from a store.
 */
#include "cli/graph_dot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "platform/cp866.h"
#include "support/screen.h"

namespace vur {
namespace {

using test::cp;

// The conclusion and premises may be written as UTF-8 literals, since cp converts them here; kind
// and signs are passed on as given, and the second field is the same for all rules.
Rule rule(const std::string& kind, const std::string& conclusion, const std::string& pol1,
          const std::string& prem1, const std::string& pol2, const std::string& prem2,
          double certainty) {
  return Rule{kind, cp("д"), cp(conclusion), pol1, cp(prem1), pol2, cp(prem2), certainty};
}

// The lines of a DOT text that describe one graph id: its node statement and its edges.
std::vector<std::string> lines_of(const std::string& dot, const std::string& id) {
  std::vector<std::string> found;
  std::istringstream in(dot);
  // The blank after the id keeps n1 from matching n10. Only line starts are compared, so an edge
  // is listed under the id it leaves, not the one it enters.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("  " + id + " ", 0) == 0) found.push_back(line);
  return found;
}

TEST(DotQuoted, EveryTextBecomesOneQuotedStringShownAsWritten) {
  struct Case {
    std::string cp866;
    std::string dot;
  };
  // Backslashes are doubled so that Graphviz does not expand \N or \G in a label, and & becomes
  // &amp; so that "&lt;" is shown as typed instead of as "<". The explicit length 8 is needed
  // because the string would otherwise end at its NUL byte.
  const std::vector<Case> cases = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {cp("кашель Ёё"), R"("кашель Ёё")"},
      {cp(R"(он "да")"), R"("он \"да\"")"},
      {R"(C:\dir\)", R"("C:\\dir\\")"},
      {R"(\N \G \l)", R"("\\N \\G \\l")"},
      {"two\nlines", R"("two\nlines")"},
      {"a & b &lt;", R"("a &amp; b &amp;lt;")"},
      {"tab\there", R"("tab here")"},
      {std::string("nul\x00x\x01\x1f\x7f", 8), "\"nul x☺▼⌂\""},
      {"x -> y; {a|b} <b>html</b> [label=z]", R"("x -> y; {a|b} <b>html</b> [label=z]")"},
      {cp("░▓╬■"), R"("░▓╬■")"},
  };
  for (const auto& c : cases) EXPECT_EQ(dot_quoted(c.cp866), c.dot) << c.dot;
}

// Each byte alone, and a long text of the byte whose form is longest: every byte of CP866 becomes
// the character a text file means by it, but those Graphviz would read otherwise.
TEST(DotQuoted, EveryByteAsTheTextMeansIt) {
  // The counter is an int because a char type could not reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    std::string shown;
    switch (b) {
      case '"':
        shown = "\\\"";
        break;
      case '\\':
        shown = "\\\\";
        break;
      case '\n':
        shown = "\\n";
        break;
      case '&':
        shown = "&amp;";
        break;
      case '\t':
        shown = " ";
        break;
      default:
        // Other control bytes and 0x7F leave shown empty, which skips the comparison below.
        // Newline and TAB are below 0x20 too, but have their own cases above.
        if (b >= 0x20 && b != 0x7F) shown = cp866::to_utf8(byte);
    }
    // The control bytes are drawn as their screen glyphs (above).
    if (!shown.empty()) {
      EXPECT_EQ(dot_quoted(byte), '"' + shown + '"') << b;
    }
  }
  // One byte grows to five characters here, so 10000 bytes give 50000 between the quotes:
  // dot_quoted itself does not shorten its text.
  std::string amps;
  for (int i = 0; i < 10000; ++i) amps += "&amp;";
  EXPECT_EQ(dot_quoted(std::string(10000, '&')), '"' + amps + '"');
}

TEST(CertaintyColour, RedThroughWhiteToGreen) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each channel moves linearly from white to the end colour. For 0.25, red and blue are 255 -
  // 0.25 * 191 = 207 (cf) and green is 255 - 0.25 * 63 = 239 (ef). Values beyond -1 and 1,
  // infinities included, take the end colours, and NaN gets the grey of a node without a value.
  const std::vector<std::pair<double, std::string>> cases = {
      {-1, "#ff4040"},  {-0.5, "#ffa0a0"}, {0, "#ffffff"},   {0.25, "#cfefcf"},
      {0.5, "#a0e0a0"}, {1, "#40c040"},    {3, "#40c040"},   {-7, "#ff4040"},
      {inf, "#40c040"}, {-inf, "#ff4040"}, {nan, "#c0c0c0"},
  };
  for (const auto& [certainty, colour] : cases)
    EXPECT_EQ(certainty_colour(certainty), colour) << certainty;
}

// One rule of each kind, a negated premise in each place a premise can stand, a definition used
// by the expression and one that is not.
FactStore every_kind() {
  FactStore store;
  store.hypotesis_node.add_last({cp("грипп")});
  store.terminal_node.add_last({cp("кашель")});
  store.terminal_node.add_last({cp("насморк")});
  store.vur.add_last(rule("s", "грипп", "neg", "кашель", "empty", "empty", 0.8));
  store.vur.add_last(rule("a", "грипп", "pos", "инфекция", "neg", "насморк", 0.65));
  store.vur.add_last(rule("o", "инфекция", "neg", "кашель", "pos", "насморк", 0.5));
  store.vur.add_last(rule("f", "инфекция", "neg", "t >= 38", "empty", "empty", 1));
  store.define.add_last({"t", cp("жар+36")});
  store.define.add_last({"u", "1"});
  return store;
}

// Compares the whole text, so order counts: nodes, expressions and definitions first, then the
// edges rule by rule, with a junction stated just before its own edges. The certainty labels the
// edge into the conclusion. For a rule with a junction, negation dashes the edge of the negated
// premise; for a single premise, that one edge carries both. The unused definition d2 is still
// drawn, without a link.
TEST(RuleNetworkDot, ShapesJunctionsNegationAndDefinitions) {
  EXPECT_EQ(rule_network_dot(every_kind()), R"(digraph rules {
  graph [rankdir=LR, fontname="DejaVu Sans"];
  node [fontname="DejaVu Sans", fontsize=11];
  edge [fontname="DejaVu Sans", fontsize=10];
  n1 [label="грипп", shape=doubleoctagon];
  n2 [label="кашель", shape=ellipse];
  n3 [label="насморк", shape=ellipse];
  n4 [label="инфекция", shape=box, style="rounded"];
  x1 [label="t >= 38", shape=parallelogram];
  d1 [label="t = жар+36", shape=note];
  d2 [label="u = 1", shape=note];
  n2 -> n1 [label="0.8", style=dashed];
  j1 [label="И", shape=circle, margin=0.04, width=0.3, fontsize=9];
  n4 -> j1;
  n3 -> j1 [style=dashed];
  j1 -> n1 [label="0.65"];
  j2 [label="ИЛИ", shape=circle, margin=0.04, width=0.3, fontsize=9];
  n2 -> j2 [style=dashed];
  n3 -> j2;
  j2 -> n4 [label="0.5"];
  x1 -> n4 [label="1", style=dashed];
  d1 -> x1 [style=dotted, arrowhead=none];
}
)");
}

// Declared hypotheses are numbered first, then terminal nodes, then the texts met only in rules,
// in rule order: h is n1, t is n2, m is n3 and g is n4.
TEST(RuleNetworkDot, OneGraphNodePerTextWhateverItsRoles) {
  FactStore store;
  // Declared twice, a conclusion and a premise: still one node.
  store.hypotesis_node.add_last({"h"});
  store.hypotesis_node.add_last({"h"});
  store.terminal_node.add_last({"t"});
  store.vur.add_last(rule("s", "h", "pos", "m", "empty", "empty", 1));
  store.vur.add_last(rule("a", "m", "pos", "t", "pos", "t", 1));
  store.vur.add_last(rule("s", "g", "pos", "h", "empty", "empty", 1));
  // Two rules on one expression share its node.
  store.vur.add_last(rule("f", "h", "pos", "x>1", "empty", "empty", 1));
  store.vur.add_last(rule("f", "m", "pos", "x>1", "empty", "empty", 1));
  // A relational rule the chaining passes over (its second premise is not "empty") still
  // concludes the node the other rules name.
  store.vur.add_last(rule("f", "g", "pos", "x>2", "pos", "y", 1));
  const std::string dot = rule_network_dot(store);
  // front() is the node statement because nodes are written before edges; it is undefined on an
  // empty list, so a missing id would not fail cleanly here.
  EXPECT_EQ(lines_of(dot, "n1").front(), R"(  n1 [label="h", shape=doubleoctagon];)");
  EXPECT_EQ(lines_of(dot, "n2").front(), R"(  n2 [label="t", shape=ellipse];)");
  EXPECT_EQ(lines_of(dot, "n3").front(), R"(  n3 [label="m", shape=box, style="rounded"];)");
  EXPECT_EQ(lines_of(dot, "n4").front(), R"(  n4 [label="g", shape=box, style="rounded"];)");
  // The text "y" would have become n5 if the second premise of a relational rule were given a
  // node.
  EXPECT_TRUE(lines_of(dot, "n5").empty());
  EXPECT_EQ(lines_of(dot, "x1"), (std::vector<std::string>{
                                     R"(  x1 [label="x>1", shape=parallelogram];)",
                                     R"(  x1 -> n1 [label="1"];)",
                                     R"(  x1 -> n3 [label="1"];)",
                                 }));
  EXPECT_EQ(lines_of(dot, "x2"), (std::vector<std::string>{
                                     R"(  x2 [label="x>2", shape=parallelogram];)",
                                     R"(  x2 -> n4 [label="1"];)",
                                 }));
  EXPECT_TRUE(lines_of(dot, "x3").empty());
}

TEST(RuleNetworkDot, PremisesDeclaredNowhereStillGetTheirNodes) {
  FactStore store;
  // Within a rule the conclusion is numbered before its premises, so c is n1, p is n2 and q is n3;
  // r follows from the next rule.
  store.vur.add_last(rule("o", "c", "pos", "p", "neg", "q", 0.5));
  store.vur.add_last(rule("s", "c", "pos", "r", "pos", "ignored", 0.5));
  const std::string dot = rule_network_dot(store);
  std::vector<std::string> lines;
  // n5 is asked for although no line is expected: the second premise of an "s" rule, "ignored"
  // here, must not get a node.
  for (const char* id : {"n1", "n2", "n3", "n4", "n5", "j1"})
    for (const std::string& line : lines_of(dot, id)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       R"(  n1 [label="c", shape=box, style="rounded"];)",
                       R"(  n2 [label="p", shape=box, style="rounded"];)",
                       R"(  n2 -> j1;)",
                       R"(  n3 [label="q", shape=box, style="rounded"];)",
                       R"(  n3 -> j1 [style=dashed];)",
                       R"(  n4 [label="r", shape=box, style="rounded"];)",
                       R"(  n4 -> n1 [label="0.5"];)",
                       R"(  j1 [label="ИЛИ", shape=circle, margin=0.04, width=0.3, fontsize=9];)",
                       R"(  j1 -> n1 [label="0.5"];)",
                   }));
}

TEST(RuleNetworkDot, RulesOfAnUnknownKindTakeNoPart) {
  FactStore store;
  store.vur.add_last(rule("z", "a", "pos", "b", "empty", "empty", 1));
  // The kind is compared with regard to case, so "S" is as unknown as "z", and neither the
  // conclusion nor the premise of such a rule is drawn.
  store.vur.add_last(rule("S", "a", "pos", "b", "empty", "empty", 1));
  EXPECT_EQ(rule_network_dot(store).find("n1"), std::string::npos);
}

// A definition is linked to an expression exactly when the evaluation would substitute it: a
// token equal to its name, after the blanks of the expression are squeezed out.
TEST(RuleNetworkDot, DefinitionsLinkToTheExpressionsThatUseTheirName) {
  struct Case {
    std::string expression;
    std::vector<std::pair<std::string, std::string>> definitions;
    std::vector<std::string> links;
  };
  // Links follow the order of the tokens in the expression: in "m < x", m is the second definition
  // and x the first, giving d2, d1. A name used twice is linked once, and of two definitions with
  // one name the first counts. The text of a definition is not searched, so k = m+1 does not bring
  // in m. A name with a blank in it can't match, because the expression has lost its blanks.
  const std::vector<Case> cases = {
      {"k > 3", {{"k", "a*2"}}, {"d1"}},
      {"k > 3", {{"K", "a*2"}}, {}},
      {"kk > 3", {{"k", "a*2"}}, {}},
      {"2*k+k >= k", {{"k", "a"}}, {"d1"}},
      {"a b > 1", {{"ab", "5"}}, {"d1"}},
      {"m < x", {{"x", "m"}, {"m", "1"}}, {"d2", "d1"}},
      {"k > 3", {{"k", "m+1"}, {"m", "5"}}, {"d1"}},
      {"k > 3", {{"k", "1"}, {"k", "2"}}, {"d1"}},
      {"a b > 1", {{"a b", "5"}}, {}},
      {"нагрузка<=0.4", {{cp("нагрузка"), "1"}}, {"d1"}},
  };
  for (const auto& c : cases) {
    FactStore store;
    store.vur.add_last(rule("f", "h", "pos", c.expression, "empty", "empty", 1));
    // Definitions go in as they are, unlike the expression, which rule() converts; that is why the
    // Cyrillic name among the cases is already wrapped in cp.
    for (const auto& [name, text] : c.definitions) store.define.add_last({name, text});
    std::vector<std::string> links;
    std::istringstream in(rule_network_dot(store));
    for (std::string line; std::getline(in, line);) {
      const auto arrow = line.find(" -> x1 [style=dotted");
      // Cuts the id out between the two-blank indent and the arrow: in "  d1 -> x1 [style=dotted"
      // the arrow is found at 4, and substr(2, 2) gives "d1".
      if (arrow != std::string::npos) links.push_back(line.substr(2, arrow - 2));
    }
    EXPECT_EQ(links, c.links) << c.expression;
  }
}

// Once values are passed, a node without one turns grey instead of staying unfilled, while
// definitions and junctions keep their plain look. An asked node also gets penwidth=2, and a box
// keeps its corners because "filled" is joined to "rounded" rather than replacing it.
TEST(RuleNetworkDot, ConsultationValuesFillAndLabelTheNodes) {
  ConsultationValues values;
  values.nodes[cp("грипп")] = {0.5, ValueSource::derived};
  values.nodes[cp("кашель")] = {-1, ValueSource::asked};
  values.relations["t >= 38"] = 1;
  const std::string dot = rule_network_dot(every_kind(), values);
  const std::vector<std::string> nodes = {
      lines_of(dot, "n1").front(), lines_of(dot, "n2").front(), lines_of(dot, "n3").front(),
      lines_of(dot, "n4").front(), lines_of(dot, "x1").front(), lines_of(dot, "d1").front(),
      lines_of(dot, "j1").front(),
  };
  EXPECT_EQ(
      nodes,
      (std::vector<std::string>{
          R"(  n1 [label="грипп\n0.5", shape=doubleoctagon, fillcolor="#a0e0a0", style="filled"];)",
          R"(  n2 [label="кашель\n-1", shape=ellipse, penwidth=2, fillcolor="#ff4040", style="filled"];)",
          R"(  n3 [label="насморк", shape=ellipse, fillcolor="#c0c0c0", style="filled"];)",
          R"(  n4 [label="инфекция", shape=box, fillcolor="#c0c0c0", style="rounded,filled"];)",
          R"(  x1 [label="t >= 38\n1", shape=parallelogram, fillcolor="#40c040", style="filled"];)",
          R"(  d1 [label="t = жар+36", shape=note];)",
          R"(  j1 [label="И", shape=circle, margin=0.04, width=0.3, fontsize=9];)",
      }));
}

TEST(RuleNetworkDot, ValuesThatAreNotNumbersLabelledButGrey) {
  ConsultationValues values;
  values.nodes[cp("грипп")] = {std::nan(""), ValueSource::derived};
  // The label keeps 11 significant digits of the 14 given. The colour is worked out from the
  // value: 255 - 191 / 3 gives 191 (bf) and 255 - 63 / 3 gives 234 (ea).
  values.nodes[cp("кашель")] = {0.33333333333333, ValueSource::asked};
  const std::string dot = rule_network_dot(every_kind(), values);
  EXPECT_EQ(
      lines_of(dot, "n1").front(),
      R"(  n1 [label="грипп\nNaN", shape=doubleoctagon, fillcolor="#c0c0c0", style="filled"];)");
  EXPECT_EQ(
      lines_of(dot, "n2").front(),
      R"(  n2 [label="кашель\n0.33333333333", shape=ellipse, penwidth=2, fillcolor="#bfeabf", style="filled"];)");
}

TEST(ValuesInStore, AnswersAndResultsOfTheLastConsultation) {
  FactStore store;
  store.evidence.add_first({"t", 1});
  store.evidence.add_first({"t", -0.5});  // the later answer stands first and counts
  // h has both an answer of 0.2 and a result of 0.9 in danswer; the result must win, and its
  // source becomes derived.
  store.evidence.add_first({"h", 0.2});
  store.danswer.add_last({"h", 0.9});
  store.infer_summary.add_last({rule("s", "m", "pos", "t", "empty", "empty", 1), 0.4});
  const ConsultationValues values = values_in_store(store);
  // Only t and h are expected: the infer_summary entry concluding m adds no node.
  ASSERT_EQ(values.nodes.size(), 2u);
  EXPECT_EQ(values.nodes.at("t").certainty, -0.5);
  EXPECT_EQ(values.nodes.at("t").source, ValueSource::asked);
  EXPECT_EQ(values.nodes.at("h").certainty, 0.9);
  EXPECT_EQ(values.nodes.at("h").source, ValueSource::derived);
  EXPECT_TRUE(values.relations.empty());
}

}  // namespace
}  // namespace vur
