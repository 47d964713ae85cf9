// vurshell check with its options: the JSON document, and an answers file checked against the
// rule set.
#include "cli/check_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"

namespace vur::cli {
namespace {

// Gathers what one run gives back, so a test can hold the exit status against both streams.
// Findings and totals go to out, while option mistakes and word of an unreadable file go to err.
struct Outcome {
  int status;
  std::string out, err;
};

// Calls run_check in this process with string streams in place of the terminal. The streams are
// fresh for each call, so a second check in the same test starts with empty output.
Outcome check(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = run_check(args, out, err);
  return {status, out.str(), err.str()};
}

const std::string kRules =
    "terminal_node(\"кашель\")\nterminal_node(\"насморк\")\nterminal_node(\"жар\")\n"
    "hypotesis_node(\"грипп\")\n"
    "vur(\"s\",\"д\",\"грипп\",\"pos\",\"кашель\",\"empty\",\"empty\",0.8)\n"
    "vur(\"f\",\"д\",\"грипп\",\"pos\",\"t > 38\",\"empty\",\"empty\",0.5)\n"
    "vur(\"s\",\"д\",\"простуда\",\"pos\",\"насморк\",\"empty\",\"empty\",0.5)\n"
    "define(\"d\",\"x +\")\n";

TEST(CheckCommand, JsonGivesEveryFindingWithItsLineAndTheTotals) {
  test::TempDir dir;
  dir.write("kb.rul", kRules);
  const Outcome r = check({"--json", "kb.rul", "missing.rul"});
  // kb.rul has an error of its own, yet the status is the one for the unreadable file: that
  // outranks kCheckErrors, which the same rules give alone further down.
  EXPECT_EQ(r.status, kCheckUnreadable);
  const auto doc = nlohmann::json::parse(r.out);
  EXPECT_EQ(doc["version"], 1);
  // This has to stop the test, because indexing a const JSON array past its end is undefined.
  ASSERT_EQ(doc["files"].size(), 2u);
  const auto& kb = doc["files"][0];
  EXPECT_EQ(kb["file"], "kb.rul");
  EXPECT_EQ(kb["kind"], "rules");
  EXPECT_EQ(kb["read"], true);
  // array() makes the outer list a JSON array whatever it holds. Each inner list consists of pairs
  // that start with a string, so it becomes an object, and the comparison ignores the order of its
  // keys.
  const nlohmann::json findings = nlohmann::json::array(
      {{{"line", 3},
        {"severity", "warning"},
        {"message", "факт \"жар\" не используется ни одним правилом"}},
       {{"line", 8},
        {"severity", "error"},
        {"message",
         "формула определения \"d\" не вычисляется: знаку \"+\" не хватает операнда (позиция "
         "3)"}}});
  EXPECT_EQ(kb["findings"], findings);
  EXPECT_EQ(doc["files"][1]["read"], false);
  EXPECT_TRUE(doc["files"][1]["error"].is_string());
  // A file that cannot be read still has its entry in "files", but it counts under "unreadable"
  // and not under "checked".
  EXPECT_EQ(doc["checked"], 1);
  EXPECT_EQ(doc["errors"], 1);
  EXPECT_EQ(doc["warnings"], 1);
  EXPECT_EQ(doc["unreadable"], 1);
  EXPECT_FALSE(r.err.empty());
  // The same findings as lines.
  const Outcome lines = check({"kb.rul"});
  EXPECT_EQ(lines.status, kCheckErrors);
  // Two findings and the line of totals make three.
  EXPECT_EQ(std::count(lines.out.begin(), lines.out.end(), '\n'), 3);
}

TEST(CheckCommand, AnAnswersFileIsCheckedAgainstTheRuleSet) {
  test::TempDir dir;
  dir.write("kb.rul", kRules);
  dir.write("kb.answers",
            "# a comment\n"
            "кашель = да\n"    // 2: asked
            "насморк = нет\n"  // 3: asked by nothing that reaches a hypothesis
            "жар = 2\n"        // 4: out of range
            "кашeль = да\n"    // 5: a look-alike of a node, refused by consult
            "t = 39\n"         // 6: a variable a formula uses
            "x = 1\n"          // 7: used only by a definition no rule names: refused
            "погода = 5\n"     // 8: nothing uses it: refused
            "кашель = нет\n"   // 9: given twice
            "без знака\n");    // 10: no "="
  const Outcome r = check({"kb.rul", "--answers", "kb.answers"});
  EXPECT_EQ(r.status, kCheckErrors);
  const std::string a = "kb.answers";
  const std::string expected =
      a +
      ":3: предупреждение: ключ \"насморк\" никогда не спрашивается: ни одна гипотеза не "
      "доходит до этого вопроса\n" +
      a + ":4: ошибка: коэффициент 2 для \"жар\" не входит в интервал [-1.0...1.0]\n" + a +
      ":5: ошибка: ключ \"кашeль\" похож на узел \"кашель\" строки 1, но не совпадает с ним: "
      "этот ответ не будет использован\n" +
      a + ":7: ошибка: \"x\" не узел-факт этого набора правил и не переменная его формул\n" + a +
      ":8: ошибка: \"погода\" не узел-факт этого набора правил и не переменная его формул\n" + a +
      ":9: ошибка: ключ \"кашель\" уже был в строке 2\n" + a +
      ":10: ошибка: ожидается КЛЮЧ = ЗНАЧЕНИЕ\n";
  EXPECT_TRUE(r.out.find(expected) != std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("Проверено файлов: 2, ошибок: 7, предупреждений: 2\n")) << r.out;
  // A clean answers file of the examples gives nothing.
  const std::string car = std::string(VUR_SOURCE_DATA_DIR) + "/examples/car.rul";
  dir.write("car.answers", test::fixture_bytes("cli/car.answers"));
  const Outcome clean = check({car, "--answers", "car.answers"});
  EXPECT_EQ(clean.status, kCheckClean) << clean.out;
  EXPECT_EQ(clean.out, "Проверено файлов: 2, ошибок: 0, предупреждений: 0\n");
}

// A FIFO is read to its end and checked as a file is.
TEST(CheckCommand, AFifoIsCheckedAsAFile) {
  test::TempDir dir;
  ASSERT_EQ(mkfifo("kb.fifo", 0600), 0);
  // Opening a FIFO for writing waits until somebody opens it for reading, so the writer needs a
  // thread of its own. It writes the rules once and closes, which is the end of the input for the
  // reader.
  std::thread writer([] { std::ofstream("kb.fifo", std::ios::binary) << kRules; });
  const Outcome r = check({"kb.fifo"});
  writer.join();
  EXPECT_EQ(r.status, kCheckErrors) << r.err;
  EXPECT_TRUE(r.out.starts_with("kb.fifo:3: предупреждение: факт \"жар\" не используется"))
      << r.out;
}

// The four mistakes are --answers without a file, --answers with two rule files, an unknown option
// and no rule file at all. Nothing may reach out, so a script reading the output never takes a
// refused call for a report.
TEST(CheckCommand, OptionMistakesExitWithTwo) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--answers"}, {"a.rul", "b.rul", "--answers", "x"}, {"--bogus", "a.rul"}, {"--json"}}) {
    const Outcome r = check(args);
    EXPECT_EQ(r.status, kCheckUnreadable) << args.front();
    EXPECT_TRUE(r.err.starts_with("vurshell check: ")) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace vur::cli
