/*
 * Checks the rule file format from both ends: stores written out as exact bytes, and text read
 * back into tables or refused with an error number, line and cause. known_store() supplies the
 * content of many of the saves, and a fixture file holds the bytes it must give. Tests call
 * parse_facts where only the text matters, and read_all or write_all where the file does: its
 * encoding, permissions, links and leftovers. The two ways of reading differ on failure:
 * parse_facts keeps the facts before the bad line, read_all adds none. File tests use bare
 * relative names, so test::TempDir has to be made before the first file call.
 */
#include "engine/kb/rul_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "support/files.h"

namespace vur {
namespace {

using test::cp;
namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
  return test::fixture_bytes("kb/" + name);
}

// kind and the two polarities are stored as given, without cp(), so callers keep them to ASCII.
Rule rule(const std::string& kind, const std::string& rev, const std::string& conclusion,
          const std::string& pol1, const std::string& prem1, const std::string& pol2,
          const std::string& prem2, double certainty) {
  return Rule{kind, cp(rev), cp(conclusion), pol1, cp(prem1), pol2, cp(prem2), certainty};
}

// Every kind, some records added at the front, strings with the three escaped characters, and
// reals in each shape of their text form. tests/fixtures/kb/known_store.rul is its saved form.
FactStore known_store() {
  FactStore s;
  // The same rule goes into vur, dbvur and tdbvur and, nested, into infer_summary, so one term is
  // written under each of these kinds.
  const Rule flu = rule("s", "д", "грипп", "pos", "кашель", "empty", "empty", 0.8);
  s.adjustflag.add_last({});
  s.convstack.add_first({"+"});
  // Added at the front after "+", so "(" comes first in the table and in the file.
  s.convstack.add_first({"("});
  s.danswer.add_last({cp("грипп"), 0.56});
  // -1/3 has no finite decimal form and loses digits in the file. It is kept to danswer, the one
  // table that expect_same_store compares with a tolerance.
  s.danswer.add_last({cp("простуда"), -1.0 / 3});
  s.dbvur.add_first(flu);
  s.define.add_last({cp("индекс"), cp("вес/(рост*рост)")});
  s.evidence.add_first({cp("насморк"), -1});
  s.evidence.add_first({cp("кашель"), 1});
  s.hypotesis_node.add_last({cp("грипп")});
  s.vur.add_last(flu);
  s.vur.add_last(rule("a", "н", "грипп", "pos", "температура", "neg", "насморк", 0.65));
  s.vur.add_last(rule("f", "r", "жар", "pos", "t>=38", "empty", "empty", 1.0));
  // These texts hold a quote, a backslash and a line feed, one for each escape the writer has to
  // make.
  s.vur.add_last(
      rule("o", "n", "сказал \"да\"", "pos", "путь C:\\DOS", "pos", "строка 1\nстрока 2", 0.0001));
  s.infer_summary.add_last({flu, 0.8});
  s.stackvalue.add_last({2.5e9});
  s.stackvalue.add_last({3e-11});
  s.stackvalue.add_last({100});
  s.tdbvur.add_first(flu);
  s.terminal_node.add_last({cp("кашель")});
  // The repeated node is deliberate: equal records are kept, not merged, and must come back twice.
  s.terminal_node.add_last({cp("кашель")});
  s.varvalue.add_last({"t", 38.5});
  return s;
}

// Compares every table; reals within the 11 digits of their text form.
void expect_same_store(const FactStore& a, const FactStore& b) {
  // Equal text shows the tables agree as far as a file can tell. The snapshots below compare the
  // values themselves, which needs reals that their text form holds exactly.
  EXPECT_EQ(format_facts(a), format_facts(b));
  EXPECT_EQ(a.adjustflag.size(), b.adjustflag.size());
  EXPECT_EQ(a.convstack.snapshot(), b.convstack.snapshot());
  EXPECT_EQ(a.define.snapshot(), b.define.snapshot());
  EXPECT_EQ(a.hypotesis_node.snapshot(), b.hypotesis_node.snapshot());
  EXPECT_EQ(a.terminal_node.snapshot(), b.terminal_node.snapshot());
  EXPECT_EQ(a.vur.snapshot(), b.vur.snapshot());
  EXPECT_EQ(a.dbvur.snapshot(), b.dbvur.snapshot());
  EXPECT_EQ(a.tdbvur.snapshot(), b.tdbvur.snapshot());
  EXPECT_EQ(a.infer_summary.snapshot(), b.infer_summary.snapshot());
  EXPECT_EQ(a.evidence.snapshot(), b.evidence.snapshot());
  EXPECT_EQ(a.varvalue.snapshot(), b.varvalue.snapshot());
  EXPECT_EQ(a.stackvalue.snapshot(), b.stackvalue.snapshot());
  // The loop indexes both tables by the size of the first, so a difference in size has to stop
  // here.
  ASSERT_EQ(a.danswer.size(), b.danswer.size());
  for (std::size_t i = 0; i < a.danswer.size(); ++i) {
    EXPECT_EQ(a.danswer[i].hypothesis, b.danswer[i].hypothesis);
    // With 11 digits -1/3 is written as -0.33333333333, about 3.3e-12 away from the double, so
    // 1e-11 lets it through.
    EXPECT_NEAR(a.danswer[i].certainty, b.danswer[i].certainty, 1e-11);
  }
}

// Gives back the error that parsing must raise. The store belongs to the caller, who can then look
// at what was added before the error. If nothing is thrown, the failure is recorded and an empty
// error returned; FAIL() cannot be used here, as it returns without a value.
PlatformError parse_error(const std::string& text, FactStore& store) {
  try {
    parse_facts(store, text, "t.rul");
  } catch (const PlatformError& e) {
    return e;
  }
  ADD_FAILURE() << "no error for: " << text;
  return PlatformError("");
}

TEST(RulFile, SavedBytesOfAKnownStoreMatchTheFixture) {
  test::TempDir dir;
  write_all(known_store(), "known.rul");
  // A round trip alone would still pass if writer and reader changed together; fixed bytes catch a
  // change of the format itself.
  EXPECT_EQ(dir.read("known.rul"), fixture("known_store.rul"));
}

TEST(RulFile, SaveThenLoadGivesBackEveryTableInOrder) {
  test::TempDir dir;
  const FactStore original = known_store();
  write_all(original, "round.rul");
  FactStore loaded;
  read_all(loaded, "round.rul");
  expect_same_store(loaded, original);
  // The second save of what was loaded is the same file.
  write_all(loaded, "again.rul");
  EXPECT_EQ(dir.read("again.rul"), dir.read("round.rul"));
}

TEST(RulFile, RealsAtTheEdgesOfTheirTextFormComeBack) {
  test::TempDir dir;
  // Values on both sides of a change in size or form: next to 1e9 and 1e-9, near the largest
  // double, the smallest subnormal one, and some with more digits than the text keeps.
  // 12345678901234 cut to 11 digits is 12345678901000, off by 234 where about 1234 is allowed.
  const double values[] = {
      0.0,      -0.5,    1.0 / 3, 123456789.0, 999999999.0,      1e9,      2.5e9,
      1e-9,     1.5e-10, 3e-11,   -1e300,      1.7976931348e308, 4.9e-324, 12345678901234.0,
      0.1 + 0.2};
  FactStore s;
  for (double v : values) s.stackvalue.add_last({v});
  write_all(s, "reals.rul");
  FactStore loaded;
  read_all(loaded, "reals.rul");
  ASSERT_EQ(loaded.stackvalue.size(), s.stackvalue.size());
  for (std::size_t i = 0; i < s.stackvalue.size(); ++i) {
    const double want = s.stackvalue[i].value, got = loaded.stackvalue[i].value;
    // The tolerance is relative to the value. For 0.0 it is zero, and for 4.9e-324 the product
    // underflows to zero, so these two must come back exactly.
    EXPECT_NEAR(got, want, std::fabs(want) * 1e-10) << "value " << i;
  }
}

TEST(RulFile, EmptyStoreMakesAnEmptyFileThatLoadsEmpty) {
  test::TempDir dir;
  write_all(FactStore{}, "empty.rul");
  EXPECT_EQ(dir.read("empty.rul"), "");
  FactStore loaded;
  // A text of no bytes has no line at all, so it loads without error, while a lone line end would
  // be an empty line and error 1407.
  read_all(loaded, "empty.rul");
  EXPECT_TRUE(loaded.empty());
}

TEST(RulFile, LinesOfAnyOrderAreAppendedInFileOrderAfterWhatIsThere) {
  FactStore s;
  // A fact already in the table must stay ahead of those read, and the second "b" must not be
  // dropped as a duplicate.
  s.terminal_node.add_last({"old"});
  parse_facts(s,
              "terminal_node(\"b\")\r\nhypotesis_node(\"h\")\r\nterminal_node(\"c\")\r\n"
              "terminal_node(\"b\")\r\n",
              "t.rul");
  EXPECT_EQ(s.terminal_node.snapshot(), (std::vector<TerminalNode>{{"old"}, {"b"}, {"c"}, {"b"}}));
  EXPECT_EQ(s.hypotesis_node.snapshot(), std::vector<HypotesisNode>{{"h"}});
}

TEST(RulFile, LineEndsOfModernEditorsAndAMissingLastLineEndReadAlike) {
  for (const std::string& text : {
           std::string("terminal_node(\"a\")\r\nterminal_node(\"b\")\r\n"),
           // The end-of-file mark old DOS editors put after the last line.
           std::string("terminal_node(\"a\")\r\nterminal_node(\"b\")\r\n\x1A"),
           std::string("terminal_node(\"a\")\nterminal_node(\"b\")\n"),
           std::string("terminal_node(\"a\")\r\nterminal_node(\"b\")"),
           std::string("terminal_node(\"a\")\nterminal_node(\"b\")\r\n"),
       }) {
    // parse_facts appends, so each text needs a store of its own.
    FactStore s;
    parse_facts(s, text, "t.rul");
    EXPECT_EQ(s.terminal_node.snapshot(), (std::vector<TerminalNode>{{"a"}, {"b"}})) << text;
  }
}

TEST(RulFile, TextAfterTheClosingParenthesisIsNotLookedAt) {
  FactStore s;
  // The quote left open after the first parenthesis must not run on into the next line. The blank
  // before 2.5 is allowed, and adjustflag, having no fields, is accepted with a bare ")" after its
  // name.
  parse_facts(s, "terminal_node(\"a\") and more (\"x\r\nstackvalue( 2.5)junk\r\nadjustflag)xyz\r\n",
              "t.rul");
  EXPECT_EQ(s.terminal_node.snapshot(), std::vector<TerminalNode>{{"a"}});
  EXPECT_EQ(s.stackvalue.snapshot(), std::vector<StackValue>{{2.5}});
  EXPECT_EQ(s.adjustflag.size(), 1u);
}

TEST(RulFile, EscapesAreUndoneAndABackslashBeforeAnythingElseStays) {
  FactStore s;
  // The raw literal hands the backslashes to the parser as written. The line end is joined on as
  // an ordinary literal, since in a raw one it would be four characters.
  parse_facts(s,
              R"(terminal_node("a\"b\\c\nd\te\""))"
              "\r\n",
              "t.rul");
  ASSERT_EQ(s.terminal_node.size(), 1u);
  // \t is no escape of this format, so both its characters stay. The last \" is part of the text,
  // and only the quote after it closes the string.
  EXPECT_EQ(s.terminal_node[0].text, "a\"b\\c\nd\\te\"");
}

// A line without its line end, and the error number it must give.
struct BadLine {
  std::string text;
  int number;
};

TEST(RulFile, MalformedLinesGiveTheirErrorNumbers) {
  // A rule's seven strings up to the comma before its certainty, so a case only adds the real and
  // what follows it.
  const std::string rule_start = R"(vur("s","д","c","pos","p","empty","empty",)";
  const BadLine cases[] = {
      {"", 1407},                        // an empty line
      {"terminal_nod(\"a\")", 1407},     // not a kind name
      {"Terminal_node(\"a\")", 1407},    // names are case-sensitive
      {"adjustflag x", 1407},            // the name runs to "(" or the end
      {"terminal_node", 1408},           // no "("
      {"terminal_node]\"a\")", 1408},    // "]" ends a name
      {"terminal_node( \"a\")", 1403},   // a blank before a string
      {"terminal_node(a)", 1403},        // no quote
      {"terminal_node(\"a)", 1403},      // not closed
      {"terminal_node(\"a\\\")", 1403},  // the last quote is escaped
      {"stackvalue(x)", 1402},
      {"stackvalue()", 1402},
      {"danswer(\"h\",)", 1402},
      {"terminal_node(\"a\"", 1409},         // no ")"
      {"terminal_node(\"a\",\"b\")", 1409},  // one field too many
      {"danswer(\"h\" ,1)", 1409},           // a blank before the comma
      {"danswer(\"h\",1 )", 1409},           // a blank after the real
      {"stackvalue(1.5.2)", 1409},
      {"danswer(\"h\")", 1409},            // a field too few
      {"infer_summary(\"s\",0.5)", 1407},  // the rule term must be vur(...)
      {"infer_summary(vur]", 1408},
      {"infer_summary(vur(\"s\"),0.5)", 1409},
      // A real must be a finite number, in every kind that holds one.
      {"stackvalue(INF)", 1402},
      {"stackvalue(-INF)", 1402},
      {"danswer(\"h\",NaN)", 1402},
      {"evidence(\"a\",1e400)", 1402},
      {"varvalue(\"x\",-1e999)", 1402},
      {rule_start + "INF)", 1402},
      {"dbvur(\"s\",\"д\",\"c\",\"pos\",\"p\",\"empty\",\"empty\",NaN)", 1402},
      {"infer_summary(" + rule_start + "1e400),0.5)", 1402},
      {"infer_summary(" + rule_start + "1),NaN)", 1402},
  };
  for (const BadLine& c : cases) {
    FactStore s;
    // The bad line always comes second, after a good one: this fixes the expected line number at 2
    // and shows what is kept from before the error.
    PlatformError e = parse_error(std::string("terminal_node(\"ok\")\r\n") + c.text + "\r\n", s);
    EXPECT_EQ(e.number(), c.number) << c.text;
    EXPECT_EQ(e.line(), 2) << c.text;
    EXPECT_EQ(e.file(), "t.rul");
    EXPECT_FALSE(e.cause().empty());
    // The first line was added before the bad one stopped the reading.
    EXPECT_EQ(s.terminal_node.snapshot(), std::vector<TerminalNode>{{"ok"}}) << c.text;
  }
  // A blank before a real is allowed; so is one inside the rule term before its certainty.
  FactStore s;
  // Both levels of infer_summary have a blank before their real: one before the rule's certainty,
  // one before the outer number.
  parse_facts(s, rule_start + " 0.8)\r\ninfer_summary(" + rule_start + " 1), 0.5)\r\n", "t.rul");
  EXPECT_EQ(s.vur.size(), 1u);
  EXPECT_EQ(s.infer_summary.size(), 1u);
}

TEST(RulFile, EveryCutOfAGoodLineIsReadOrRejectedWithANumber) {
  const std::string text = fixture("known_store.rul");
  std::size_t start = 0;
  while (start < text.size()) {
    // Relies on the last line of the fixture having its line end too. Without one, find() would
    // give npos and end + 2 would wrap round to 1, starting the walk over.
    const std::size_t end = text.find("\r\n", start);
    const std::string line = text.substr(start, end - start);
    // From the empty text to the whole line, both included, so texts that parse without error are
    // among the cuts as well.
    for (std::size_t cut = 0; cut <= line.size(); ++cut) {
      FactStore s;
      try {
        parse_facts(s, line.substr(0, cut), "t.rul");
      } catch (const PlatformError& e) {
        // A cut just after the name terminal_node gives 1408, one inside its string 1403. An
        // exception of another type is not caught and fails the test.
        EXPECT_TRUE(e.number() == 1402 || e.number() == 1403 || e.number() == 1407 ||
                    e.number() == 1408 || e.number() == 1409)
            << line.substr(0, cut);
      }
    }
    start = end + 2;
  }
}

TEST(RulFile, ErrorCauseSaysWhatWasExpected) {
  struct Case {
    const char* text;
    const char* cause;
  };
  // Fields are counted from 1, and the fields of a nested rule have their own count: in the last
  // case the bare 1 is field 2 of the rule, not of infer_summary.
  const Case cases[] = {
      {"\r\n", "Ожидается имя вида факта"},
      {"vurr(\"a\")", "Неизвестный вид факта: \"vurr\""},
      {"stackvalue", "После имени вида факта ожидается \"(\""},
      {"danswer(\"h\",", "Поле 2: ожидается число"},
      {"define(\"x\",y)", "Поле 2: ожидается строка в двойных кавычках"},
      {"define(\"x\",\"y)", "Поле 2: строка не закрыта двойной кавычкой"},
      {"define(\"x\";\"y\")", "После поля 1 ожидается \",\""},
      {"infer_summary(vur(\"s\",1", "Поле 2 правила: ожидается строка в двойных кавычках"},
  };
  for (const Case& c : cases) {
    FactStore s;
    EXPECT_EQ(parse_error(c.text, s).cause(), cp(c.cause)) << c.text;
  }
}

TEST(RulFile, ALineEndAtTheEndMakesNoEmptyLineButABlankLineBeforeItDoes) {
  FactStore s;
  PlatformError e = parse_error("terminal_node(\"a\")\r\n\r\n", s);
  EXPECT_EQ(e.number(), 1407);
  EXPECT_EQ(e.line(), 2);
}

TEST(RulFile, AFileThatFailsPartWayAddsNothing) {
  test::TempDir dir;
  dir.write("bad.rul", fixture("bad_third_line.rul"));
  FactStore s = known_store();
  // Taken from a store with facts in every table, so the comparison at the end would show an
  // added, lost or moved record of any kind.
  const std::string before = format_facts(s);
  try {
    read_all(s, "bad.rul");
    FAIL() << "no error";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.number(), 1409);
    EXPECT_EQ(e.line(), 3);
    EXPECT_EQ(e.file(), "bad.rul");
  }
  EXPECT_EQ(format_facts(s), before);
}

TEST(RulFile, FactsAddedByAReadAreFoundThroughTheIndexes) {
  test::TempDir dir;
  dir.write("more.rul",
            cp("define(\"b\",\"2\")\r\nterminal_node(\"кашель\")\r\n"
               "vur(\"s\",\"д\",\"грипп\",\"pos\",\"кашель\",\"empty\",\"empty\",1)\r\n"));
  FactStore s;
  s.define.add_last({"a", "1"});
  // The indexes are built before the read, so they must notice the records it adds.
  ASSERT_NE(s.define.find("a"), nullptr);
  // The misses count too: an index that remembered "not there" would still say so after the read.
  ASSERT_FALSE(s.is_terminal(cp("кашель")));
  ASSERT_TRUE(s.rules_for("s", cp("грипп")).empty());
  read_all(s, "more.rul");
  ASSERT_NE(s.define.find("b"), nullptr);
  EXPECT_EQ(s.define.find("b")->expression, "2");
  EXPECT_TRUE(s.is_terminal(cp("кашель")));
  EXPECT_EQ(s.rules_for("s", cp("грипп")).size(), 1u);
}

TEST(RulFile, AUtf8FileWithACharacterCp866LacksIsRefusedWhole) {
  test::TempDir dir;
  // The first line is good on its own, yet it must not be added, because the dash in the second
  // refuses the whole file.
  dir.write("dash.rul", "terminal_node(\"кашель\")\r\nhypotesis_node(\"грипп — вирус\")\r\n");
  FactStore s;
  s.terminal_node.add_last({"old"});
  try {
    read_all(s, "dash.rul");
    FAIL() << "no error";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.file(), "dash.rul");
    EXPECT_EQ(e.line(), 2);
    // The column counts characters, not bytes: hypotesis_node(" takes 16, the word 5 and the blank
    // 1, which puts the dash at 23. In UTF-8 bytes it would be 28.
    EXPECT_EQ(e.cause(), cp("Знак U+2014 в столбце 23 не имеет формы в кодировке CP866"));
  }
  EXPECT_EQ(s.terminal_node.snapshot(), std::vector<TerminalNode>{{"old"}});
  EXPECT_TRUE(s.hypotesis_node.empty());
}

TEST(RulFile, AFileSavedOverItselfGetsBackItsOwnBytes) {
  const std::string saved = fixture("known_store.rul");
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding encoding;
  };
  // The first three cases are one rule set in three encodings; the last is a file whose bytes are
  // also well-formed UTF-8 and so are taken for it.
  const Case cases[] = {
      {"CP866", saved, TextEncoding::cp866},
      {"UTF-8", cp866::to_utf8(saved), TextEncoding::utf8},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + cp866::to_utf8(saved),
       TextEncoding::utf8_bom},
      // CP866 box drawing and capitals, which UTF-8 reads as "АД".
      {"box drawing read as UTF-8", "hypotesis_node(\"\xD0\x90\xD0\x94\")\r\n", TextEncoding::utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    dir.write("kb.rul", c.bytes);
    FactStore s;
    EXPECT_EQ(read_all(s, "kb.rul"), c.encoding);
    // The store is not told the encoding: the save takes it from the file it is about to replace,
    // so this needs kb.rul still in place.
    EXPECT_EQ(write_all(s, "kb.rul"), c.encoding);
    EXPECT_EQ(dir.read("kb.rul"), c.bytes);
    // Under a new name the same rule set is a CP866 file.
    EXPECT_EQ(write_all(s, "new.rul"), TextEncoding::cp866);
    EXPECT_EQ(dir.read("new.rul"), format_facts(s));
  }
}

TEST(RulFile, UnreadableFilesThrowWithTheirName) {
  test::TempDir dir;
  // A folder is a path that exists and still cannot be read as a rule file, unlike the other name,
  // which is missing.
  fs::create_directory("folder.rul");
  for (const std::string& name : {cp("нет такого.rul"), std::string("folder.rul")}) {
    FactStore s;
    try {
      read_all(s, name);
      FAIL() << "no error for " << name;
    } catch (const PlatformError& e) {
      // The error carries the name just as the caller passed it, not the form used for the file
      // system.
      EXPECT_EQ(e.file(), name);
      EXPECT_FALSE(e.cause().empty());
    }
  }
}

TEST(RulFile, FileOfAModernEditorLoadsLikeItsCp866Twin) {
  test::TempDir dir;
  dir.write("utf8.rul", fixture("modern_editor_utf8.rul"));
  dir.write("cp866.rul", fixture("modern_editor_cp866.rul"));
  FactStore from_utf8, from_cp866;
  read_all(from_utf8, "utf8.rul");
  read_all(from_cp866, "cp866.rul");
  ASSERT_EQ(from_cp866.terminal_node.size(), 2u);
  // Checked against a fixed text first, as two files misread in the same way would still equal
  // each other.
  EXPECT_EQ(from_cp866.terminal_node[1].text, cp("температура выше 38°"));
  expect_same_store(from_utf8, from_cp866);
}

TEST(RulFile, Cp866TextIsNeverTakenForUtf8) {
  struct Case {
    std::string bytes;
    std::string text;  // the CP866 text read
  };
  const Case cases[] = {
      // "раб" in CP866 is E0 A0 A1, a well-formed UTF-8 character (U+0821) with no CP866 form.
      {"terminal_node(\"\xE0\xA0\xA1\")", cp("раб")},
      // Ordinary Russian text in CP866 is not well-formed UTF-8.
      {cp("terminal_node(\"температура выше 38°\")"), cp("температура выше 38°")},
      // A byte-order mark alone does not make a CP866 file UTF-8: its bytes are kept.
      {"terminal_node(\"\xEF\xBB\xBF\xA0\")", "\xEF\xBB\xBF\xA0"},
  };
  for (const Case& c : cases) {
    FactStore s;
    // rule_file_text settles the encoding of the raw bytes, so it has to run before parse_facts,
    // which here gets its result.
    parse_facts(s, rule_file_text(c.bytes), "t.rul");
    ASSERT_EQ(s.terminal_node.size(), 1u);
    EXPECT_EQ(s.terminal_node[0].text, c.text);
  }
  // A byte-order mark before ASCII text is dropped.
  FactStore s;
  parse_facts(s, rule_file_text("\xEF\xBB\xBFterminal_node(\"a\")\n"), "t.rul");
  EXPECT_EQ(s.terminal_node.snapshot(), std::vector<TerminalNode>{{"a"}});
}

TEST(RulFile, SaveReplacesAnExistingFileAndKeepsItsPermissions) {
  test::TempDir dir;
  dir.write("kb.rul", "old");
  // Read and write for the owner alone is narrower than what a new file usually gets, so a
  // replacement that did not take over the old permissions would show.
  fs::permissions("kb.rul", fs::perms::owner_read | fs::perms::owner_write);
  write_all(known_store(), "kb.rul");
  EXPECT_EQ(dir.read("kb.rul"), fixture("known_store.rul"));
  EXPECT_EQ(fs::status("kb.rul").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // One entry, kb.rul itself: the save has left no second file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST(RulFile, SaveThroughASymbolicLinkReplacesTheFileItPointsTo) {
  test::TempDir dir;
  fs::create_directory("real");
  dir.write("real/kb.rul", "old");
  fs::create_symlink("real/kb.rul", "link.rul");
  write_all(known_store(), "link.rul");
  // A save that put its new file in place of the link would leave a plain file here and "old" in
  // real/kb.rul.
  EXPECT_TRUE(fs::is_symlink("link.rul"));
  EXPECT_EQ(dir.read("real/kb.rul"), fixture("known_store.rul"));
}

// On one thread, and with pieces still being made on others when the write fails.
TEST(RulFile, FailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  test::TempDir dir;
  dir.write("kb.rul", "old contents\r\n");
  FactStore big;
  // Each fact takes at least 25 bytes in the file, so the text is about 5 MB or more against a
  // limit of 64 KB, and the write fails long before its end.
  for (int i = 0; i < 200000; ++i) big.terminal_node.add_last({"node " + std::to_string(i)});
  // At 1000 facts a piece the store makes 200 pieces, so with 4 threads many are still to come
  // when the limit is hit.
  for (const SaveSplit split : {SaveSplit{}, SaveSplit{1000, 1}, SaveSplit{1000, 4}}) {
    SCOPED_TRACE(testing::Message()
                 << split.piece_facts << " facts a piece, " << split.threads << " threads");
    {
      // Lives only in this inner block, so the checks below and the next split run without the
      // limit.
      test::FileSizeLimit limit(64 * 1024);
      try {
        write_all(big, "kb.rul", split);
        // Records the failure and goes on, where FAIL() would leave the test before the remaining
        // splits.
        ADD_FAILURE() << "the save did not fail";
      } catch (const PlatformError& e) {
        EXPECT_EQ(e.file(), "kb.rul");
        EXPECT_FALSE(e.cause().empty());
      }
    }
    EXPECT_EQ(dir.read("kb.rul"), "old contents\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
  }
}

TEST(RulFile, SaveIntoAMissingDirectoryFailsWithTheName) {
  test::TempDir dir;
  try {
    write_all(known_store(), "nowhere/kb.rul");
    FAIL() << "no error";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.file(), "nowhere/kb.rul");
  }
  // The directory is still empty: the missing folder was not created and no partly written file
  // stayed behind.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 0);
}

TEST(RulFile, CyrillicFileNamesAreFileSystemNames) {
  test::TempDir dir;
  write_all(known_store(), cp("правила.rul"));
  // The name was passed through cp() but the file is looked up by the literal itself, so a save
  // that used the passed bytes unchanged as the file name would fail here.
  EXPECT_TRUE(fs::exists("правила.rul"));
  FactStore loaded;
  read_all(loaded, cp("правила.rul"));
  expect_same_store(loaded, known_store());
}

}  // namespace
}  // namespace vur
