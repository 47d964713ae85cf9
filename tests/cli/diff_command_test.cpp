// vurshell diff: pairs of rule sets with each kind of change, and the results of cases between
// them, largest change first.
#include "cli/diff_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace vur::cli {
namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs the command with an empty standard input and keeps the two output streams apart. The tests
// pass the same bare names they wrote through the TempDir, which is why the expected texts can
// hold fixed places such as old.rul:4.
Outcome diff(const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out, err;
  const int status = run_diff(args, in, out, err);
  return {status, out.str(), err.str()};
}

// Puts one fact on each line, so the fact at index i stands on line i + 1 of the file. The line
// numbers in the expected output rest on this.
std::string lines(const std::vector<std::string>& facts) {
  std::string text;
  for (const std::string& f : facts) text += f + "\r\n";
  return test::cp(text);
}

const std::vector<std::string> kOld = {
    R"(hypotesis_node("h"))",                             // 1
    R"(hypotesis_node("gone"))",                          // 2
    R"(vur("s","д","h","pos","t","empty","empty",0.5))",  // 3: certainty changes
    R"(vur("a","д","h","pos","t","neg","u",0.8))",        // 4: premises swap
    R"(vur("s","д","h","neg","u","empty","empty",0.3))",  // 5: reversibility changes
    R"(vur("s","д","h","pos","u","empty","empty",0.3))",  // 6: removed
    R"(vur("s","д","h","pos","t","empty","empty",0.5))",  // 7: the same rule twice: kept
    R"(define("d","a+b"))",                               // 8: its text changes
    R"(define("old","1"))",                               // 9: removed
    R"(terminal_node("t"))",                              // 10
    R"(terminal_node("u"))",                              // 11
    R"(terminal_node("spare"))",                          // 12: removed
};
const std::vector<std::string> kNew = {
    R"(hypotesis_node("h"))",                              // 1
    R"(hypotesis_node("new"))",                            // 2
    R"(vur("s","д","h","pos","t","empty","empty",0.5))",   // 3: the twin of old 3 and 7
    R"(vur("a","д","h","neg","u","pos","t",0.8))",         // 4
    R"(vur("s","н","h","neg","u","empty","empty",0.3))",   // 5
    R"(vur("s","д","h","pos","t","empty","empty",0.25))",  // 6
    R"(vur("o","д","new","pos","t","pos","w",1))",         // 7: added
    R"(define("d","a-b"))",                                // 8
    R"(define("fresh","2"))",                              // 9: added
    R"(terminal_node("t"))",                               // 10
    R"(terminal_node("u"))",                               // 11
    R"(terminal_node("w"))",                               // 12: added
};

TEST(DiffCommand, EveryKindOfChangeWithBothLines) {
  test::TempDir dir;
  dir.write("old.rul", lines(kOld));
  dir.write("new.rul", lines(kNew));
  const Outcome run = diff({"old.rul", "new.rul"});
  EXPECT_EQ(run.status, kDiffChanged) << run.err;
  EXPECT_EQ(run.out,
            "правило изменено: old.rul:4 → new.rul:4: a \"h\" <- neg \"u\", pos \"t\": порядок "
            "посылок pos \"t\", neg \"u\" → neg \"u\", pos \"t\"\n"
            "правило изменено: old.rul:5 → new.rul:5: s \"h\" <- neg \"u\": обратимость д → н\n"
            "правило удалено: old.rul:6: s \"h\" <- pos \"u\"\n"
            "правило изменено: old.rul:7 → new.rul:6: s \"h\" <- pos \"t\": коэффициент 0.5 → "
            "0.25\n"
            "правило добавлено: new.rul:7: o \"new\" <- pos \"t\", pos \"w\"\n"
            "факт удален: old.rul:12: \"spare\"\n"
            "факт добавлен: new.rul:12: \"w\"\n"
            "гипотеза удалена: old.rul:2: \"gone\"\n"
            "гипотеза добавлена: new.rul:2: \"new\"\n"
            "определение удалено: old.rul:9: \"old\"\n"
            "определение добавлено: new.rul:9: \"fresh\"\n"
            "определение изменено: old.rul:8 → new.rul:8: \"d\": \"a+b\" → \"a-b\"\n");

  const auto doc = nlohmann::json::parse(diff({"old.rul", "new.rul", "--json"}).out);
  EXPECT_EQ(doc.at("version"), 1);
  // Three changed rules, one removed and one added make five. The seven nodes are "spare", "w",
  // "gone", "new", "old", "fresh" and "d", so definitions count as nodes here.
  EXPECT_EQ(doc.at("rules").size(), 5u);
  // A removed rule has no place in the new file, so new_line is null instead of being left out,
  // and differences is empty because there is nothing to compare it with.
  EXPECT_EQ(doc.at("rules").at(2), nlohmann::json::parse(R"({"change": "removed", "old_line": 6,
      "new_line": null, "rule": "s \"h\" <- pos \"u\"", "differences": []})"));
  EXPECT_EQ(doc.at("nodes").size(), 7u);

  // A file against itself, and one whose rules only moved.
  EXPECT_EQ(diff({"old.rul", "old.rul"}).status, kDiffSame);
  std::vector<std::string> moved = kOld;
  std::swap(moved[2], moved[5]);
  dir.write("moved.rul", lines(moved));
  const Outcome same = diff({"old.rul", "moved.rul"});
  EXPECT_EQ(same.status, kDiffSame);
  EXPECT_EQ(same.out, "");
}

TEST(DiffCommand, CasesShowTheResultsThatChangedLargestFirst) {
  test::TempDir dir;
  dir.write("old.rul", lines(kOld));
  dir.write("new.rul", lines(kNew));
  // A hypothesis that is in one version only changes most; then h, 0.95 → 0.925.
  dir.write("a.case", "t = да\nu = нет\nw = нет\n");
  dir.write("same.case", "t = нет\nu = да\nw = да\n");
  // A case that leaves w open in the new set only.
  dir.write("open.case", "t = да\nu = нет\n");
  const Outcome run = diff({"old.rul", "new.rul", "a.case", "same.case", "open.case"});
  EXPECT_EQ(run.status, kDiffChanged) << run.err;
  // The changes of the rules are printed before the cases, so the text is cut at the first case.
  // If no case was printed, find gives npos and substr throws, which fails the test too.
  const std::string out = run.out.substr(run.out.find("a.case"));
  // A hypothesis found in one set only is still listed, with "нет такой гипотезы" on the side that
  // lacks it, and stands before h, whose certainty merely moves. The prefix ends after "h: ", so
  // the figures of h are not fixed here.
  EXPECT_TRUE(
      out.starts_with("a.case: gone: нет заключения → нет такой гипотезы\n"
                      "a.case: new: нет такой гипотезы → -1\n"
                      "a.case: h: "))
      << out;
  // Only the new set has w, so the old set reaches its results while the new one stops at an
  // unanswered question. That is reported as a change, not as an input error.
  EXPECT_NE(out.find("open.case: результаты → вопрос без ответа: w\n"), std::string::npos) << out;

  // Only the rules changed where no case sees it: nothing a case shows changed.
  std::vector<std::string> changed = kOld;
  changed[3] = R"(vur("a","д","h","pos","t","neg","u",0.9))";
  dir.write("changed.rul", lines(changed));
  // t rounds to 0 in the AND rule, which gives 0 with either certainty.
  dir.write("no-t.case", "t = 0.3\nu = нет\n");
  const Outcome unseen = diff({"old.rul", "changed.rul", "no-t.case"});
  // With cases given, the status follows their results: the changed rule is still printed, as the
  // next check shows, but no longer makes the status kDiffChanged.
  EXPECT_EQ(unseen.status, kDiffSame) << unseen.out;
  EXPECT_NE(unseen.out.find("коэффициент 0.8 → 0.9"), std::string::npos);
}

TEST(DiffCommand, AFileThatCannotBeReadGivesTwo) {
  test::TempDir dir;
  dir.write("old.rul", lines(kOld));
  dir.write("bad.rul", "nonsense\r\n");
  dir.write("bad.case", "# ожидается: h\n");
  // In turn: a missing file, a rule set that cannot be parsed, a bad case between two equal sets,
  // and too few arguments. The first element spells out its type because the compiler cannot
  // deduce the list's element type from plain braces.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"old.rul", "missing.rul"},
                                               {"bad.rul", "old.rul"},
                                               {"old.rul", "old.rul", "bad.case"},
                                               {"old.rul"}}) {
    const Outcome run = diff(args);
    EXPECT_EQ(run.status, kDiffInputError) << args.back();
    // A failed run prints nothing to standard output, so a reader of it cannot take an error for
    // an empty difference; the message goes to the error stream under the command's name.
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("vurshell diff: ")) << run.err;
  }
}

}  // namespace
}  // namespace vur::cli
