// A rule file read in pieces on several threads comes to exactly what a parse of its whole text
// in one go comes to: the same facts in the same order, the same encoding, the same first error
// with its line, and nothing added when it fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "support/files.h"

namespace vur {
namespace {

using test::cp;

struct Outcome {
  std::string facts;  // the store's file text
  TextEncoding encoding = TextEncoding::cp866;
  int error = -1;  // none
  long line = 0;
  std::string cause;
};

bool operator==(const Outcome& a, const Outcome& b) {
  return a.facts == b.facts && a.encoding == b.encoding && a.error == b.error && a.line == b.line &&
         a.cause == b.cause;
}

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "error " << o.error << " at line " << o.line << ": " << cp866::to_utf8(o.cause)
             << "\nencoding " << encoding_name(o.encoding) << "\n"
             << cp866::to_utf8(o.facts);
}

// What the store holds before the load: a failed load must leave it so.
FactStore earlier_store() {
  FactStore s;
  s.terminal_node.add_last({"old"});
  s.vur.add_last({"s", "r", "a", "pos", "b", "empty", "empty", 0.5});
  return s;
}

Outcome failed(const PlatformError& e) {
  return {{}, TextEncoding::cp866, e.number(), e.line(), e.cause()};
}

// The whole text at once, as the command-line forms read a file.
Outcome in_one_go(const std::string& bytes) {
  FactStore s = earlier_store();
  try {
    const TextEncoding encoding = guess_encoding(bytes);
    parse_facts(s, rule_file_text(bytes, "t.rul"), "t.rul");
    return {format_facts(s), encoding, -1, 0, {}};
  } catch (const PlatformError& e) {
    return failed(e);
  }
}

Outcome in_pieces(const std::string& bytes, const LoadSplit& split) {
  test::TempDir dir;
  dir.write("t.rul", bytes);
  FactStore s = earlier_store();
  try {
    const TextEncoding encoding = read_all(s, "t.rul", split);
    return {format_facts(s), encoding, -1, 0, {}};
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.file(), "t.rul");
    EXPECT_EQ(format_facts(s), format_facts(earlier_store())) << "a failed load added facts";
    return failed(e);
  }
}

std::string lines(const std::vector<std::string>& cp866_lines, const std::string& end = "\r\n") {
  std::string text;
  for (const auto& l : cp866_lines) text += l + end;
  return text;
}

// A good rule set of every kind, its texts Russian, in CP866.
std::string good_text() {
  return lines({
      "adjustflag",
      "convstack(\"(\")",
      "danswer(\"грипп\",0.56)"_cp,
      "dbvur(\"s\",\"д\",\"грипп\",\"pos\",\"кашель\",\"empty\",\"empty\",0.8)"_cp,
      "define(\"индекс\",\"вес/(рост*рост)\")"_cp,
      "evidence(\"кашель\",1)"_cp,
      "hypotesis_node(\"грипп\")"_cp,
      "vur(\"a\",\"н\",\"грипп\",\"pos\",\"температура\",\"neg\",\"насморк\",0.65)"_cp,
      "vur(\"o\",\"n\",\"сказал \\\"да\\\"\",\"pos\",\"C:\\\\DOS\",\"pos\",\"1\\n2\",1E-4)"_cp,
      "infer_summary(vur(\"s\",\"д\",\"грипп\",\"pos\",\"кашель\",\"empty\",\"empty\",0.8),0.8)"_cp,
      "stackvalue( 2.5)  text after a fact",
      "tdbvur(\"s\",\"д\",\"грипп\",\"pos\",\"кашель\",\"empty\",\"empty\",0.8)"_cp,
      "terminal_node(\"кашель\")"_cp,
      "varvalue(\"t\",38.5)",
  });
}

// A good text with one line replaced.
std::string with_line(std::string text, int number, const std::string& line) {
  std::size_t start = 0;
  for (int i = 1; i < number; ++i) start = text.find('\n', start) + 1;
  const std::size_t end = text.find('\n', start);
  return text.replace(start, end - start + 1, line + "\r\n");
}

const std::vector<LoadSplit> kSplits = {{1, 1}, {7, 3}, {40, 2}, {100, 4}, {1 << 20, 0}, {}};

void expect_read_alike(const std::string& what, const std::string& bytes) {
  const Outcome whole = in_one_go(bytes);
  for (const LoadSplit& split : kSplits)
    EXPECT_EQ(in_pieces(bytes, split), whole)
        << what << ", pieces of " << split.piece_size << " on " << split.threads << " threads";
}

TEST(RulFilePieces, GoodFilesOfEveryEncodingAndLineEndReadAsAWhole) {
  const std::string text = good_text();
  struct Case {
    std::string what, bytes;
  } cases[] = {
      {"CP866", text},
      {"UTF-8", cp866::to_utf8(text)},
      {"UTF-8 behind a byte-order mark", "\xEF\xBB\xBF" + cp866::to_utf8(text)},
      {"LF line ends",
       lines({"terminal_node(\"кашель\")"_cp, "hypotesis_node(\"грипп\")"_cp}, "\n")},
      {"no line end at the end", "terminal_node(\"a\")\r\nterminal_node(\"b\")"},
      {"a CR at the very end", "terminal_node(\"a\")\r\nterminal_node(\"b\")\r"},
      {"a DOS end-of-file mark", text + "\x1A"},
      {"a DOS end-of-file mark after a last line without its end", "terminal_node(\"a\")\x1A"},
      {"a line far longer than a piece",
       lines({"terminal_node(\"" + std::string(500, 'x') + "\")", "adjustflag"})},
      {"an empty file", ""},
      // UTF-8 by one letter more than rare characters, so refused for the character CP866
      // lacks; one letter fewer, and the file is CP866: the letters of every piece count.
      {"letters just outnumbering rare characters",
       lines({"terminal_node(\"\xD0\x90\xD0\x91\xD0\x92\")",
              "terminal_node(\"\xF0\x90\x98\x88\xF0\x90\x98\x88\")"})},
      {"letters just not outnumbering rare characters",
       lines({"terminal_node(\"\xD0\x90\xD0\x91\")",
              "terminal_node(\"\xF0\x90\x98\x88\xF0\x90\x98\x88\")"})},
      {"ASCII only", lines({"terminal_node(\"a\")",
                            "vur(\"s\",\"r\",\"h\",\"pos\",\"a\","
                            "\"empty\",\"empty\",1)"})},
  };
  for (const auto& c : cases) expect_read_alike(c.what, c.bytes);
  // And they are read at all.
  EXPECT_EQ(in_pieces(cp866::to_utf8(text), {7, 2}).encoding, TextEncoding::utf8);
  EXPECT_EQ(in_pieces(text, {7, 2}).facts, in_pieces(cp866::to_utf8(text), {7, 2}).facts);
}

TEST(RulFilePieces, TheFirstErrorInFileOrderIsReportedWithItsLine) {
  const std::string text = good_text();
  const std::string many = [&] {
    std::string t;
    for (int i = 0; i < 12; ++i) t += text;
    return t;
  }();
  struct Case {
    std::string what, bytes;
  } cases[] = {
      {"an error on the first line", with_line(text, 1, "adjustflagg")},
      {"an error on a middle line", with_line(text, 7, "hypotesis_node(\"грипп\""_cp)},
      {"an error on the last line", with_line(text, 14, "varvalue(\"t\",x)")},
      {"two errors, the later one in an earlier piece's place",
       with_line(with_line(many, 150, "terminal_node(x)"), 41, "vur(\"s\")")},
      {"an error far into a long file", with_line(many, 160, "")},
      {"an end-of-file mark that is not at the end", text + "\x1A" + text},
      {"an error in a UTF-8 file", cp866::to_utf8(with_line(text, 9, "неизвестно(\"а\")"_cp))},
      // A UTF-8 file is converted whole before its lines are read.
      {"a character without a CP866 form after a malformed line",
       with_line(cp866::to_utf8(with_line(many, 20, "terminal_node(\"a\",)")), 140,
                 "terminal_node(\"грипп — вирус\")")},
      {"a zero-width space at the start of a later line of a UTF-8 file",
       with_line(cp866::to_utf8(many), 100, "\xEF\xBB\xBFterminal_node(\"a\")")},
      {"two characters without a CP866 form",
       with_line(with_line(cp866::to_utf8(many), 150, "terminal_node(\"€\")"), 30,
                 "hypotesis_node(\"½\")")},
  };
  for (const auto& c : cases) {
    ASSERT_NE(in_one_go(c.bytes).error, -1) << c.what;
    expect_read_alike(c.what, c.bytes);
  }
}

TEST(RulFilePieces, AFileThatLooksLikeUtf8OnlyInItsFirstPiecesIsReadAsCp866) {
  const std::string utf8 = cp866::to_utf8(good_text());
  struct Case {
    std::string what, bytes;
  } cases[] = {
      // Well-formed UTF-8 up to a CP866 letter near the end.
      {"a CP866 line after UTF-8 ones", utf8 + "terminal_node(\"кашель\")\r\n"_cp},
      // A sequence cut off by a line end, at the end of a piece or within one.
      {"a line of a UTF-8 text ending in the first byte of a character",
       utf8 + "terminal_node(\"a\")\xE0\n" + utf8},
      {"a byte-order mark over a CP866 text", "\xEF\xBB\xBF" + good_text()},
      // Well-formed, but signs no one writes outnumber the letters.
      {"UTF-8 of other scripts", lines({"terminal_node(\"кашель\")", "terminal_node(\"中文\")"})},
      // U+FEFF only counts as a byte-order mark at the start of the file: here it starts a line,
      // and with it there are as many odd signs as letters.
      {"a zero-width space at the start of a later line",
       lines({"terminal_node(\"ж\")", "\xEF\xBB\xBFterminal_node(\"a\")"})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(in_one_go(c.bytes).encoding, TextEncoding::cp866) << c.what;
    expect_read_alike(c.what, c.bytes);
  }
}

// One malformed sequence makes a file CP866, its bytes taken as they are, however Russian the UTF-8
// around it: no character is made of an overlong form, a surrogate, a value beyond U+10FFFF or a
// sequence cut short.
TEST(RulFilePieces, AMalformedUtf8SequenceMakesTheFileCp866) {
  const std::string other_line = "hypotesis_node(\"приветствие\")\r\n";
  auto file = [&](const std::string& sequence) {
    return other_line + "terminal_node(\"Привет" + sequence + "\")\r\n";
  };
  struct Case {
    const char* what;
    std::string sequence;
  } cases[] = {
      {"А in three bytes", "\xE0\x90\x90"},
      {"NUL in three bytes", "\xE0\x80\x80"},
      {"U+07FF in three bytes", "\xE0\x9F\xBF"},
      {"А in four bytes", "\xF0\x80\x90\x90"},
      {"A in two bytes", "\xC1\x81"},
      {"NUL in two bytes", "\xC0\x80"},
      {"the first surrogate", "\xED\xA0\x80"},
      {"the last surrogate", "\xED\xBF\xBF"},
      {"U+110000", "\xF4\x90\x80\x80"},
      {"a lead byte of no sequence", "\xF5\x80\x80\x80"},
      {"two bytes cut short", "\xD0"},
      {"three bytes cut short", "\xE2\x80"},
      {"a continuation byte alone", "\x90"},
  };
  for (const auto& c : cases) {
    const std::string bytes = file(c.sequence);
    FactStore expected = earlier_store();
    parse_facts(expected, bytes, "t.rul");
    const Outcome whole = in_one_go(bytes);
    EXPECT_EQ(whole, (Outcome{format_facts(expected), TextEncoding::cp866, -1, 0, {}})) << c.what;
    expect_read_alike(c.what, bytes);
  }
  // The well-formed А beside them: the file is UTF-8.
  FactStore expected = earlier_store();
  parse_facts(expected, cp866::from_utf8(file("А")), "t.rul");
  EXPECT_EQ(in_pieces(file("\xD0\x90"), {}),
            (Outcome{format_facts(expected), TextEncoding::utf8, -1, 0, {}}));
}

}  // namespace
}  // namespace vur
