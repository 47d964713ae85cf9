// The reading of a check: every refused line noted with its number and the reading gone on, the
// line of every record kept; in pieces on several threads the same as in one go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "support/files.h"

namespace vur {
namespace {

struct Noted {
  std::string facts;
  std::vector<std::string> refused;  // "LINE: cause"
  std::vector<std::uint32_t> vur, terminal, hypothesis, define;
  std::vector<std::string> tails;  // "LINE: start"
  bool operator==(const Noted&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Noted& n) {
  out << cp866::to_utf8(n.facts);
  for (const auto& r : n.refused) out << "refused " << cp866::to_utf8(r) << '\n';
  for (const auto& t : n.tails) out << "tail " << cp866::to_utf8(t) << '\n';
  return out;
}

Noted noted(const FactStore& s, const LineNotes& notes) {
  Noted n{format_facts(s),    {}, notes.vur_lines, notes.terminal_lines, notes.hypothesis_lines,
          notes.define_lines, {}};
  for (const PlatformError& e : notes.refused)
    n.refused.push_back(std::to_string(e.line()) + ": " + e.cause());
  for (const LineNotes::Tail& t : notes.tails)
    n.tails.push_back(std::to_string(t.line) + ": " + t.start + (t.longer ? "..." : ""));
  return n;
}

Noted read_noting(const std::string& bytes, const LoadSplit& split) {
  test::TempDir dir;
  dir.write("t.rul", bytes);
  FactStore s;
  LineNotes notes;
  read_all_noting(s, "t.rul", notes, split);
  return noted(s, notes);
}

std::string text_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

const std::vector<std::string> kLines = {
    "terminal_node(\"кашель\")",
    "bogus",
    "hypotesis_node(\"грипп\")",
    "vur(\"s\",\"д\",\"грипп\",\"pos\",\"кашель\",\"empty\",\"empty\",0.8)  vur(\"s\")",
    "",
    "define(\"d\",\"a+b\")",
    "vur(\"s\",\"д\",\"грипп\")",
    "evidence(\"кашель\",1)",
    "vur(\"a\",\"д\",\"грипп\",\"pos\",\"кашель\",\"neg\",\"жар\",0.5)",
    "terminal_node(\"жар\")",
};

TEST(RulNoting, RefusedLinesAreNotedAndTheOthersRead) {
  std::vector<std::string> cp866;
  for (const auto& l : kLines) cp866.push_back(cp866::from_utf8(l));
  const std::string bytes = text_of(cp866);
  const Noted whole = read_noting(bytes, LoadSplit{1 << 20, 1});
  EXPECT_EQ(whole.vur, (std::vector<std::uint32_t>{4, 9}));
  EXPECT_EQ(whole.terminal, (std::vector<std::uint32_t>{1, 10}));
  EXPECT_EQ(whole.hypothesis, (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(whole.define, (std::vector<std::uint32_t>{6}));
  ASSERT_EQ(whole.refused.size(), 3u);
  EXPECT_TRUE(whole.refused[0].starts_with("2: ")) << whole.refused[0];
  EXPECT_TRUE(whole.refused[1].starts_with("5: ")) << whole.refused[1];
  EXPECT_TRUE(whole.refused[2].starts_with("7: ")) << whole.refused[2];
  EXPECT_EQ(whole.tails, std::vector<std::string>{"4:   vur(\"s\")"});
  // Pieces of any size on any number of threads note the same lines.
  for (const LoadSplit& split : std::vector<LoadSplit>{{1, 1}, {7, 3}, {40, 2}, {100, 4}, {}})
    EXPECT_EQ(read_noting(bytes, split), whole) << split.piece_size << " " << split.threads;
  // The normal load still refuses the file as a whole.
  test::TempDir dir;
  dir.write("t.rul", bytes);
  FactStore s;
  EXPECT_THROW(read_all(s, "t.rul"), PlatformError);
  EXPECT_TRUE(s.empty());
}

// In a UTF-8 file each line with a character CP866 lacks is refused on its own, in any piece.
TEST(RulNoting, EachUtf8LineWithoutACp866FormIsRefusedOnItsOwn) {
  const std::string bytes = text_of({
      "\xEF\xBB\xBFterminal_node(\"кашель\")",
      "hypotesis_node(\"грипп — тяжелый\")",
      "vur(\"s\",\"д\",\"грипп\",\"pos\",\"кашель\",\"empty\",\"empty\",0.8)",
      "terminal_node(\"жар «высокий»\")",
      "terminal_node(\"жар\")",
  });
  const Noted whole = read_noting(bytes, LoadSplit{1 << 20, 1});
  EXPECT_EQ(whole.refused,
            (std::vector<std::string>{
                cp866::from_utf8("2: Знак U+2014 в столбце 23 не имеет формы в кодировке CP866"),
                cp866::from_utf8("4: Знак U+00AB в столбце 20 не имеет формы в кодировке CP866"),
            }));
  EXPECT_EQ(whole.terminal, (std::vector<std::uint32_t>{1, 5}));
  EXPECT_EQ(whole.vur, (std::vector<std::uint32_t>{3}));
  for (const LoadSplit& split : std::vector<LoadSplit>{{1, 1}, {9, 3}, {64, 2}, {}})
    EXPECT_EQ(read_noting(bytes, split), whole) << split.piece_size << " " << split.threads;
}

}  // namespace
}  // namespace vur
