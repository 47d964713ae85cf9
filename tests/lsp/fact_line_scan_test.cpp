// Taking a line apart as the loader does, also while it is typed, and what stands at a column.
#include "lsp/fact_line_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/cursor_target.h"
#include "platform/cp866.h"

namespace vur::lsp {
namespace {

// One source line with the result scan_fact_line must give for it, whether the line is a finished
// fact or breaks off half typed.
struct ScanCase {
  std::string line;
  std::string kind;
  std::vector<std::string> values;  // each field's text; unquoted fields as they stand
  // False where the scan stops before a closing parenthesis: in an open string, at a blank after a
  // closing quote, or with no field list at all.
  bool complete;
  // Compared only if the scan gives at least one field, so for the two cases without fields the
  // value has no effect.
  bool last_closed;
};

TEST(ScanFactLine, FieldsAsTheLoaderReadsThem) {
  const std::vector<ScanCase> cases = {
      {R"(vur("s","r","c","pos","p","empty","empty",0.5))",
       "vur",
       {"s", "r", "c", "pos", "p", "empty", "empty", "0.5"},
       true,
       true},
      {R"(terminal_node("a \"b\" \\ c\nd \x"))",
       "terminal_node",
       {"a \"b\" \\ c\nd \\x"},
       true,
       true},
      {R"(terminal_node("a") tail)", "terminal_node", {"a"}, true, true},
      {R"(vur("s","r","гр)", "vur", {"s", "r", "гр"}, false, false},
      {R"(vur("s", "r"))", "vur", {"s", " \"r\""}, true, true},  // a blank: no string field
      {R"(define("x" ,"y"))", "define", {"x"}, false, true},
      {R"(bad]name("x"))", "bad", {}, false, true},
      {"adjustflag", "adjustflag", {}, false, true},
      {R"(hypotesis_node("a\"))", "hypotesis_node", {"a\")"}, false, false},
  };
  for (const ScanCase& c : cases) {
    const ScannedLine scanned = scan_fact_line(c.line);
    EXPECT_EQ(scanned.kind, c.kind) << c.line;
    std::vector<std::string> values;
    // An unquoted field is cut from the line by its span, so the blank and the quotes in the field
    // ' "r"' stay part of it.
    for (const ScannedField& f : scanned.fields)
      values.push_back(f.quoted ? f.value : c.line.substr(f.begin, f.end - f.begin));
    EXPECT_EQ(values, c.values) << c.line;
    EXPECT_EQ(scanned.complete, c.complete) << c.line;
    // Calling back() on an empty vector is undefined, and two of the cases have no field.
    if (!scanned.fields.empty()) {
      EXPECT_EQ(scanned.fields.back().closed, c.last_closed) << c.line;
    }
  }
}

TEST(ScanFactLine, SpansAreInsideTheQuotes) {
  const std::string line = R"(vur("a","д","c","neg","p \"q\"","pos","r",1))";
  const ScannedLine scanned = scan_fact_line(line);
  ASSERT_EQ(scanned.fields.size(), 8u);
  const ScannedField& p = scanned.fields[4];
  // The span counts the bytes of the source with their escapes, 7 here, while the value has only
  // the 5 characters of p "q". Escaping the value must give the source text back.
  EXPECT_EQ(line.substr(p.begin, p.end - p.begin), R"(p \"q\")");
  EXPECT_EQ(escaped(p.value), R"(p \"q\")");
  EXPECT_EQ(escaped("a\nb\\"), R"(a\nb\\)");
}

struct RoleCase {
  std::string line;
  std::size_t field;
  FieldRole role;
};

// The same place has another role in another kind of rule: field 6 is a node for "a" but not for
// "s", and field 4 is an expression for "f". An unknown kind keeps the node in its conclusion and
// has none in its premises.
TEST(FieldRole, NodesFormulasAndVariablesByKindAndPlace) {
  const std::string s = R"(vur("s","д","c","pos","p","empty","empty",1))";
  const std::string a = R"(vur("a","д","c","pos","p","neg","q",1))";
  const std::string f = R"(vur("f","д","c","pos","x>1","empty","empty",1))";
  const std::string unknown = R"(vur("z","д","c","pos","p","pos","q",1))";
  const std::vector<RoleCase> cases = {
      {s, 0, FieldRole::none},
      {s, 2, FieldRole::node},
      {s, 4, FieldRole::node},
      {s, 6, FieldRole::none},
      {a, 6, FieldRole::node},
      {a, 5, FieldRole::none},
      {f, 4, FieldRole::expression},
      {f, 2, FieldRole::node},
      {unknown, 2, FieldRole::node},
      {unknown, 4, FieldRole::none},
      {R"(define("v","x+1"))", 0, FieldRole::variable},
      {R"(define("v","x+1"))", 1, FieldRole::expression},
      {R"(terminal_node("t"))", 0, FieldRole::node},
      {R"(evidence("t",1))", 0, FieldRole::none},
  };
  for (const RoleCase& c : cases)
    EXPECT_EQ(field_role(scan_fact_line(c.line), c.field), c.role) << c.line << " " << c.field;
}

TEST(CursorTarget, NameInAFormulaOrTheWholeNodeText) {
  const Document doc(cp866::to_utf8(
      cp866::from_utf8("vur(\"f\",\"д\",\"c\",\"pos\",\"вес_1>=2*рост\",\"empty\",\"empty\",1)\n"
                       "vur(\"s\",\"д\",\"c\",\"pos\",\"p q\",\"empty\",\"empty\",1)\n")));
  struct Case {
    Position at;
    FieldRole role;
    std::string text;
    std::size_t begin, end;
  };
  // Columns count letters from 0 and the end is exclusive: the formula opens at 23, so the five
  // characters of вес_1 are 23 to 28. At 30 the cursor is at the number 2, not at a name, and the
  // whole formula is the target.
  const std::vector<Case> cases = {
      {{0, 23}, FieldRole::variable, "вес_1", 23, 28},
      {{0, 28}, FieldRole::variable, "вес_1", 23, 28},  // just after the name
      {{0, 30}, FieldRole::expression, "вес_1>=2*рост", 23, 36},
      {{0, 33}, FieldRole::variable, "рост", 32, 36},
      {{1, 25}, FieldRole::node, "p q", 23, 26},
      {{1, 26}, FieldRole::node, "p q", 23, 26},  // on the closing quote
  };
  for (const Case& c : cases) {
    const auto target = target_at(doc, c.at);
    ASSERT_TRUE(target) << c.at.line << ":" << c.at.character;
    EXPECT_EQ(target->role, c.role) << c.at.character;
    // The target's text is in CP866 and is converted before it is compared with the UTF-8 literal.
    EXPECT_EQ(cp866::to_utf8(target->text), c.text) << c.at.character;
    EXPECT_EQ(target->span.begin, c.begin) << c.at.character;
    EXPECT_EQ(target->span.end, c.end) << c.at.character;
  }
  EXPECT_FALSE(target_at(doc, {1, 3}));   // the kind name
  EXPECT_FALSE(target_at(doc, {1, 27}));  // after the closing quote
  EXPECT_FALSE(target_at(doc, {7, 0}));   // beyond the last line
}

}  // namespace
}  // namespace vur::lsp
