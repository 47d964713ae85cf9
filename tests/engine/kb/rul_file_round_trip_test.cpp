// A large generated store through a save, a load and a second save: every record kind, every
// escaped character, texts of every length, and rule fields that the entry dialogs never write.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <string>

#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/real_text.h"
#include "platform/text_encoding.h"
#include "support/screen.h"

namespace vur {
namespace {

class StoreGenerator {
 public:
  explicit StoreGenerator(std::uint64_t seed) : gen_(seed) {}

  // Empty, one byte, short, a line's length and very long, in falling shares.
  std::string text() {
    static constexpr std::array<std::size_t, 5> kMaxLength = {0, 1, 12, 200, 5000};
    const int roll = pick(100);
    const std::size_t max = kMaxLength[roll < 5    ? 0
                                       : roll < 15 ? 1
                                       : roll < 70 ? 2
                                       : roll < 98 ? 3
                                                   : 4];
    const std::size_t length = max <= 1 ? max : 2 + pick(static_cast<int>(max) - 1);
    std::string s;
    s.reserve(length);
    for (std::size_t i = 0; i < length; ++i) s += byte();
    return s;
  }

  // A value exactly as a load gives it back: what the text form of a real can hold.
  double real() {
    double raw;
    switch (pick(4)) {
      case 0:
        do raw = std::bit_cast<double>(gen_());
        while (!std::isfinite(raw));
        break;
      case 1:
        raw = pick(2001) / 1000.0 - 1.0;  // a certainty
        break;
      case 2:
        raw = std::ldexp(static_cast<double>(gen_() >> 11), pick(80) - 60);
        break;
      default:
        raw = 1.0 / (1 + pick(1000));
    }
    return read_real_at(real_to_text(raw))->value;
  }

  Rule rule() {
    static const std::array<std::string, 8> kKinds = {"s", "a", "o", "f", "", "S", "x", "\xE4"};
    static const std::array<std::string, 6> kReversibility = {"\xA4", "r", "\xAD", "n", "", "rr"};
    static const std::array<std::string, 7> kPolarity = {"pos", "neg",  "empty",       "",
                                                         "POS", "neg ", "\xAD\xA5\xE2"};
    const int usual = pick(10);  // nine rules in ten look like the dialogs' own
    auto from = [&](const auto& list, std::size_t usual_count) {
      return list[pick(static_cast<int>(usual ? usual_count : list.size()))];
    };
    return Rule{from(kKinds, 4),    from(kReversibility, 4), text(), from(kPolarity, 2), text(),
                from(kPolarity, 3), usual ? kEmpty : text(), real()};
  }

  FactStore store(int records_per_kind) {
    FactStore s;
    for (int i = 0; i < records_per_kind; ++i) {
      // Front and end insertion alike, so that the table order is not the order of creation.
      const bool front = pick(3) == 0;
      auto put = [&](auto& table, auto record) {
        front ? table.add_first(std::move(record)) : table.add_last(std::move(record));
      };
      if (i < 3) put(s.adjustflag, AdjustFlag{});
      put(s.convstack, ConvStack{text()});
      put(s.danswer, Danswer{text(), real()});
      put(s.dbvur, rule());
      put(s.define, Define{text(), text()});
      put(s.evidence, Evidence{text(), real()});
      put(s.hypotesis_node, HypotesisNode{text()});
      for (int k = 0; k < 4; ++k) put(s.vur, rule());
      put(s.infer_summary, InferSummary{rule(), real()});
      put(s.stackvalue, StackValue{real()});
      put(s.tdbvur, rule());
      put(s.terminal_node, TerminalNode{text()});
      put(s.varvalue, VarValue{text(), real()});
    }
    return s;
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen_); }

  // The escaped characters and the format's own marks often, CP866 letters and the rest of the
  // byte range besides.
  char byte() {
    static constexpr std::string_view kMarks = "\"\\\n(),]\r ";
    const int roll = pick(100);
    if (roll < 15) return kMarks[pick(static_cast<int>(kMarks.size()))];
    if (roll < 60) return static_cast<char>(0x80 + pick(0x30));  // А..п
    if (roll < 90) return static_cast<char>('a' + pick(26));
    return static_cast<char>(1 + pick(255));
  }

  std::mt19937_64 gen_;
};

template <class T>
void expect_same_table(const Table<T>& loaded, const Table<T>& saved, const char* kind) {
  ASSERT_EQ(loaded.size(), saved.size()) << kind;
  for (std::size_t i = 0; i < saved.size(); ++i)
    ASSERT_TRUE(loaded[i] == saved[i]) << kind << " record " << i;
}

TEST(RulFileRoundTrip, LargeGeneratedStoreComesBackTableForTableAndByteForByte) {
  test::TempDir dir;
  const FactStore saved = StoreGenerator(1987).store(1500);
  write_all(saved, "large.rul");
  FactStore loaded;
  read_all(loaded, "large.rul");

  expect_same_table(loaded.adjustflag, saved.adjustflag, "adjustflag");
  expect_same_table(loaded.convstack, saved.convstack, "convstack");
  expect_same_table(loaded.danswer, saved.danswer, "danswer");
  expect_same_table(loaded.dbvur, saved.dbvur, "dbvur");
  expect_same_table(loaded.define, saved.define, "define");
  expect_same_table(loaded.evidence, saved.evidence, "evidence");
  expect_same_table(loaded.hypotesis_node, saved.hypotesis_node, "hypotesis_node");
  expect_same_table(loaded.vur, saved.vur, "vur");
  expect_same_table(loaded.infer_summary, saved.infer_summary, "infer_summary");
  expect_same_table(loaded.stackvalue, saved.stackvalue, "stackvalue");
  expect_same_table(loaded.tdbvur, saved.tdbvur, "tdbvur");
  expect_same_table(loaded.terminal_node, saved.terminal_node, "terminal_node");
  expect_same_table(loaded.varvalue, saved.varvalue, "varvalue");

  write_all(loaded, "again.rul");
  const std::string first = dir.read("large.rul");
  EXPECT_TRUE(first == dir.read("again.rul"));
  EXPECT_TRUE(first == format_facts(saved));
}

// Texts made of nothing but escaped characters take twice their length in the file: more than
// any estimate of the file's size allows for, so the text has to grow while it is written.
TEST(RulFileRoundTrip, TextsOfOnlyEscapedCharactersDoubleInLength) {
  FactStore s;
  const std::string worst = test::repeat("\\\"\n", 20000);
  const std::string written = test::repeat("\\\\\\\"\\n", 20000);
  for (int i = 0; i < 3; ++i) s.terminal_node.add_last({worst});
  s.vur.add_last(Rule{worst, worst, worst, worst, worst, worst, worst, 0.5});
  const std::string line = "terminal_node(\"" + written + "\")\r\n";
  const std::string field = "\"" + written + "\",";
  std::string rule = "vur(";
  for (int i = 0; i < 7; ++i) rule += field;
  rule += "0.5)\r\n";
  EXPECT_TRUE(format_facts(s) == rule + line + line + line);

  FactStore loaded;
  parse_facts(loaded, format_facts(s), "worst.rul");
  EXPECT_TRUE(loaded.vur[0] == s.vur[0]);
  EXPECT_EQ(loaded.terminal_node.size(), 3u);
}

std::size_t fact_count(const FactStore& s) {
  return s.adjustflag.size() + s.convstack.size() + s.danswer.size() + s.dbvur.size() +
         s.define.size() + s.evidence.size() + s.hypotesis_node.size() + s.vur.size() +
         s.infer_summary.size() + s.stackvalue.size() + s.tdbvur.size() + s.terminal_node.size() +
         s.varvalue.size();
}

// The text of the whole store made in one piece on the calling thread.
constexpr SaveSplit kOnePiece{std::numeric_limits<std::size_t>::max(), 1};

// Tables of one, two and five records a kind, cut at every place: pieces that end inside a
// table, at its end, span several small tables or hold the whole store.
TEST(RulFilePieces, TheTextIsTheSameWhereverThePiecesEndAndOnAnyNumberOfThreads) {
  for (int per_kind : {1, 2, 5}) {
    const FactStore s = StoreGenerator(per_kind).store(per_kind);
    const std::string whole = format_facts(s, kOnePiece);
    ASSERT_TRUE(whole == format_facts(s));
    const std::size_t facts = fact_count(s);
    for (std::size_t piece = 1; piece <= facts + 1; ++piece)
      for (unsigned threads : {1u, 2u, 3u, 8u})
        ASSERT_TRUE(format_facts(s, {piece, threads}) == whole)
            << per_kind << " a kind, " << piece << " facts a piece, " << threads << " threads";
  }
  // Many pieces of the usual size.
  const FactStore large = StoreGenerator(7).store(1500);
  EXPECT_TRUE(format_facts(large) == format_facts(large, kOnePiece));
}

// A text holding every byte there is: each one's UTF-8 form comes out of every piece, and the
// byte-order mark once at the start of the file.
TEST(RulFilePieces, ASaveOverAUtf8FileIsTheUtf8OfTheTextWhereverThePiecesEnd) {
  FactStore s = StoreGenerator(11).store(3);
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  s.terminal_node.add_first({every_byte});
  s.vur.add_last(Rule{"s", every_byte, every_byte, "pos", every_byte, "empty", kEmpty, 0.5});
  const std::string text = format_facts(s, kOnePiece);
  struct Case {
    const char* what;
    std::string old_bytes;
    TextEncoding encoding;
  };
  const Case cases[] = {
      {"UTF-8", "terminal_node(\"жар\")\r\n", TextEncoding::utf8},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFterminal_node(\"a\")\r\n",
       TextEncoding::utf8_bom},
      {"CP866", cp866::from_utf8("terminal_node(\"жар\")\r\n"), TextEncoding::cp866},
  };
  for (const Case& c : cases) {
    for (const SaveSplit split : {kOnePiece, SaveSplit{1, 1}, SaveSplit{1, 3}, SaveSplit{4, 2}}) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << split.piece_facts << " facts a piece, "
                                      << split.threads << " threads");
      test::TempDir dir;
      dir.write("kb.rul", c.old_bytes);
      EXPECT_EQ(write_all(s, "kb.rul", split), c.encoding);
      EXPECT_TRUE(dir.read("kb.rul") == encode_text(text, c.encoding));
    }
  }
}

// A file whose start tells one encoding and whose whole tells the other: the save first writes
// the text as the start suggests and then writes it again as the whole decides.
TEST(RulFilePieces, ASaveOverAFileWhoseLaterLettersDecideWritesItsTextInTheirEncoding) {
  const FactStore s = StoreGenerator(5).store(40);
  const std::string text = format_facts(s);
  const std::string ascii_lines = test::repeat("terminal_node(\"a\")\r\n", 10000);
  const std::string utf8_lines = test::repeat("terminal_node(\"жар\")\r\n", 10000);
  struct Case {
    const char* what;
    std::string old_bytes;
    TextEncoding encoding;
  };
  const Case cases[] = {
      {"UTF-8 letters after many ASCII lines", ascii_lines + utf8_lines, TextEncoding::utf8},
      {"a CP866 letter after many UTF-8 lines", utf8_lines + cp866::from_utf8("ж"),
       TextEncoding::cp866},
  };
  for (const Case& c : cases) {
    for (const SaveSplit split : {SaveSplit{}, SaveSplit{7, 3}}) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << split.piece_facts << " facts a piece");
      test::TempDir dir;
      dir.write("kb.rul", c.old_bytes);
      EXPECT_EQ(write_all(s, "kb.rul", split), c.encoding);
      EXPECT_TRUE(dir.read("kb.rul") == encode_text(text, c.encoding));
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                              std::filesystem::directory_iterator()),
                1);
    }
  }
}

// No fact at all: a UTF-8 file written over keeps just its byte-order mark.
TEST(RulFilePieces, AnEmptyStoreOverAUtf8FileWithAByteOrderMarkLeavesTheMarkAlone) {
  test::TempDir dir;
  dir.write("kb.rul", "\xEF\xBB\xBFterminal_node(\"a\")\r\n");
  EXPECT_EQ(write_all(FactStore{}, "kb.rul", {1, 2}), TextEncoding::utf8_bom);
  EXPECT_EQ(dir.read("kb.rul"), "\xEF\xBB\xBF");
}

}  // namespace
}  // namespace vur
