// vurshell test: case files over the example rule sets, passing and failing, the exit statuses,
// --update, --json, --coverage, and the same results on one thread and on many.
#include "cli/test_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/consult_command.h"
#include "support/files.h"
#include "support/no_new_threads.h"

namespace vur::cli {
namespace {

// The trailing slash lets a test append a bare file name. The path has to hold from another
// working directory, since the tests run inside a temporary folder and name their own files
// relative to it.
const std::string kExamples = std::string(VUR_SOURCE_DATA_DIR) + "/examples/";
const std::string kFixtures = std::string(VUR_TEST_FIXTURE_DIR) + "/cli/";

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome test_run(const std::vector<std::string>& args, const std::string& in_text = "") {
  std::istringstream in(in_text);
  std::ostringstream out, err;
  const int status = run_test(args, in, out, err);
  return {status, out.str(), err.str()};
}

Outcome consult_run(const std::vector<std::string>& args, const std::string& typed = "") {
  std::istringstream in(typed);
  std::ostringstream out, err;
  const int status = run_consult(args, in, out, err, false);
  return {status, out.str(), err.str()};
}

const std::string kCarAnswers = test::fixture_bytes("cli/car.answers");

TEST(TestCommand, PassingAndFailingCasesOverTheExamples) {
  test::TempDir dir;
  dir.write("car-pass.case", kCarAnswers +
                                 "# ожидается: разряжен аккумулятор = 0.9\n"
                                 "# ожидается: нет топлива = -0.1..0.1\n");
  // Three ways to miss: 0.9 is not 0.8, an obtained 0 is not the same as no conclusion, and -0.85
  // is not >= 0.
  dir.write("car-fail.case", kCarAnswers +
                                 "# ожидается: разряжен аккумулятор = 0.8\n"
                                 "# ожидается: нет топлива = нет заключения\n"
                                 "# ожидается: неисправно зажигание >= 0\n");
  // A case that leaves a question open fails with it, and asks nothing.
  dir.write("car-open.case", "стартер крутит = да\n# ожидается: нет топлива = 0\n");
  const Outcome run =
      test_run({kExamples + "car.rul", "car-pass.case", "car-fail.case", "car-open.case"});
  EXPECT_EQ(run.status, kTestFailed) << run.err;
  // A passing case prints nothing but counts in the last line, and the three misses of
  // car-fail.case count as one failed case. The open question has no line number, since it belongs
  // to the case and not to one expectation.
  EXPECT_EQ(run.out,
            "car-fail.case:9: разряжен аккумулятор: ожидалось 0.8, получено 0.9\n"
            "car-fail.case:10: нет топлива: ожидалось нет заключения, получено 0\n"
            "car-fail.case:11: неисправно зажигание: ожидалось >= 0, получено -0.85\n"
            "car-open.case: вопрос без ответа: фары тусклые\n"
            "1 passed, 2 failed\n");
  EXPECT_EQ(run.err, "");

  const Outcome passed = test_run({kExamples + "car.rul", "car-pass.case"});
  EXPECT_EQ(passed.status, kTestsPassed);
  EXPECT_EQ(passed.out, "1 passed, 0 failed\n");
}

TEST(TestCommand, AFolderStandsForItsCaseFilesInNameOrder) {
  test::TempDir dir;
  // Comes after TempDir, whose folder is the current one from then on; the relative path would
  // otherwise be made wherever the test was started.
  std::filesystem::create_directories("cases/b");
  // The nested file is written first, so the expected order cannot come from the order of
  // creation. Both cases leave a question open, which puts their names in the output; a passing
  // case would show only in the count.
  dir.write("cases/b/2.case", "платеж = 1\nдоход = 1\n# ожидается: выдать кредит = 1\n");
  dir.write("cases/a.case", "кредит = 1\nзалог = 1\n# ожидается: выдать кредит = 1\n");
  dir.write("cases/notes.txt", "no case");
  const Outcome run = test_run({kExamples + "loan.rul", "cases"});
  EXPECT_EQ(run.status, kTestFailed);
  EXPECT_EQ(run.out,
            "cases/a.case: вопрос без ответа: были просрочки\n"
            "cases/b/2.case: вопрос без ответа: значение переменной кредит\n"
            "0 passed, 2 failed\n");
}

// Unusable input is told from a failed case by its own status, an empty out and a message on err.
// In the first row good.case stands before bad.case, so not even a count for the usable file may
// be printed.
TEST(TestCommand, FilesThatCannotBeUsedStopTheRunWithTwo) {
  test::TempDir dir;
  dir.write("good.case", kCarAnswers);
  dir.write("bad.case", kCarAnswers + "# ожидается: нет топлива = много\n");
  dir.write("hyp.case", kCarAnswers + "# ожидается: стартер крутит = 1\n");
  dir.write("key.case", "стартер не крутит = да\n");
  dir.write("broken.rul", "terminal_node(\"a\")\r\nnonsense\r\n");
  // err holds only the start of the message, so the wording after it can change without touching
  // the table.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{kExamples + "car.rul", "good.case", "bad.case"},
       "vurshell test: bad.case:9: значение «много» не коэффициент от -1 до 1"},
      {{kExamples + "car.rul", "hyp.case"},
       "vurshell test: hyp.case:9: «стартер крутит» не гипотеза этого набора правил\n"},
      {{kExamples + "car.rul", "key.case"},
       "vurshell test: key.case:1: «стартер не крутит» не узел-факт этого набора правил"},
      {{kExamples + "car.rul", "missing.case"},
       "vurshell test: missing.case: Не удается прочитать"},
      {{"broken.rul", "good.case"}, "vurshell test: broken.rul:2: "},
      {{"missing.rul", "good.case"}, "vurshell test: missing.rul: Не удается прочитать"},
      {{kExamples + "car.rul"}, "vurshell test: CASE is required"},
      {{"-", "good.case", "-"}, "vurshell test: standard input (-) can be only one"},
      {{kExamples + "car.rul", "good.case", "--bogus"}, "vurshell test: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const Outcome run = test_run(c.args);
    EXPECT_EQ(run.status, kTestInputError);
    EXPECT_EQ(run.out, "");
    // rfind with position 0 can match only at index 0, so a result of 0 means that the message
    // starts with c.err.
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
  }
}

TEST(TestCommand, UpdateRewritesTheFailingExpectationsOnly) {
  test::TempDir dir;
  const std::string head = "# Машина: CP866 и CR LF\r\n" + kCarAnswers;
  // Only the first expectation fails, 0.1 against 0.9. The others hold for 0 and -0.85 and must
  // keep their text, not be narrowed to the values obtained.
  const std::string failing = test::cp(head +
                                       "#  ожидается:  разряжен аккумулятор=0.1\r\n"
                                       "# ожидается: нет топлива = -0.5..0.5\r\n"
                                       "# ожидается: неисправно зажигание < 0\r\n");
  dir.write("f.case", failing);
  dir.write("p.case", kCarAnswers + "# ожидается: нет топлива = 0\n");
  const Outcome run = test_run({kExamples + "car.rul", "f.case", "p.case", "--update"});
  // The status tells of the values compared before the rewrite, so an updating run still counts as
  // failed; the later run over the same files passes.
  EXPECT_EQ(run.status, kTestFailed);
  EXPECT_EQ(run.err, "vurshell test: f.case: ожидания обновлены\n");
  // Just the number changes: the double spaces, the = without spaces, CP866 and CR LF all stay.
  EXPECT_EQ(dir.read("f.case"), test::cp(head + "#  ожидается:  разряжен аккумулятор=0.9\r\n"
                                                "# ожидается: нет топлива = -0.5..0.5\r\n"
                                                "# ожидается: неисправно зажигание < 0\r\n"));
  EXPECT_EQ(dir.read("p.case"), kCarAnswers + "# ожидается: нет топлива = 0\n");
  EXPECT_EQ(test_run({kExamples + "car.rul", "f.case", "p.case"}).status, kTestsPassed);
}

TEST(TestCommand, JsonGivesTheSameAsOneDocument) {
  test::TempDir dir;
  dir.write("f.case", kCarAnswers + "# ожидается: нет топлива = 0.5\n");
  // With no answers at all the case stops at the first question and counts as failed, though it
  // expects nothing.
  dir.write("o.case", "");
  const Outcome run = test_run({kExamples + "car.rul", "f.case", "o.case", "--json"});
  EXPECT_EQ(run.status, kTestFailed);
  // parse throws on text after the document, so a summary line next to the JSON would fail here.
  const auto doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc.at("version"), 1);
  EXPECT_EQ(doc.at("passed"), 0);
  EXPECT_EQ(doc.at("failed"), 2);
  EXPECT_EQ(doc.at("cases").at(0), nlohmann::json::parse(R"({"case": "f.case", "passed": false,
      "stopped": null, "differences": [{"line": 9, "hypothesis": "нет топлива",
      "expected": "0.5", "obtained": 0}]})"));
  EXPECT_EQ(doc.at("cases").at(1).at("stopped"), "вопрос без ответа: стартер крутит");
}

TEST(TestCommand, CoverageNamesWhatNoCaseTried) {
  test::TempDir dir;
  // Warnings cite the line of this rule file, so the order of these lines is part of the expected
  // output. Node m is neither a fact nor concluded by a rule, which leaves "never" without a
  // value, and no rule mentions spare.
  dir.write("kb.rul", test::cp("hypotesis_node(\"h\")\r\n"
                               "hypotesis_node(\"g\")\r\n"
                               "hypotesis_node(\"never\")\r\n"
                               "vur(\"s\",\"д\",\"h\",\"pos\",\"t\",\"empty\",\"empty\",0.5)\r\n"
                               "vur(\"s\",\"д\",\"g\",\"pos\",\"u\",\"empty\",\"empty\",1)\r\n"
                               "vur(\"f\",\"д\",\"h\",\"pos\",\"x > 1\",\"empty\",\"empty\",1)\r\n"
                               "vur(\"s\",\"д\",\"never\",\"pos\",\"m\",\"empty\",\"empty\",1)\r\n"
                               "terminal_node(\"t\")\r\n"
                               "terminal_node(\"u\")\r\n"
                               "terminal_node(\"spare\")\r\n"));
  // g gets 1 in both cases; h -1 and then 1.
  dir.write("1.case", "t = да\nu = да\nx = 1\n");
  dir.write("2.case", "t = нет\nu = да\nx = 2\n");
  const Outcome run = test_run({"kb.rul", "1.case", "2.case", "--coverage"});
  EXPECT_EQ(run.status, kTestsPassed) << run.err;
  // Three of the four rules gave a value. Of the hypotheses h alone counts as covered, as g kept
  // one value and "never" got none. Percentages are cut, not rounded: 2 of 3 is 66. The warnings
  // leave the status at passed.
  EXPECT_EQ(run.out,
            "kb.rul:2: предупреждение: гипотеза \"g\" во всех случаях получила одно значение: 1\n"
            "kb.rul:3: предупреждение: гипотеза \"never\" ни в одном случае не получила "
            "заключения\n"
            "kb.rul:7: предупреждение: правило для \"never\" ни в одном случае не дало значения\n"
            "kb.rul:10: предупреждение: факт \"spare\" ни в одном случае не спрашивался\n"
            "покрытие: правил 3 из 4 (75%), вопросов 2 из 3 (66%), гипотез 1 из 3 (33%)\n"
            "2 passed, 0 failed\n");
}

// Random answers over the examples: each case's results are those of `consult --answers` with
// the same file, on one thread and on several.
TEST(TestCommand, ResultsAreTheConsultationsOnOneThreadAndOnMany) {
  test::TempDir dir;
  // A fixed seed repeats the same cases from run to run; the distribution may still differ between
  // standard libraries, so nothing below relies on particular answers.
  std::mt19937 random(20261226);
  const std::vector<std::string> answers = {"да", "нет", "0.3", "-0.7", "0", "1", "-0.2"};
  auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  const std::vector<std::string> nodes = {
      "стартер крутит",          "фары тусклые",        "стрелка уровня топлива на нуле",
      "запах бензина при пуске", "есть искра на свече", "свечи залиты",
      "провода влажные"};
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    std::string text;
    for (const std::string& node : nodes) text += node + " = " + pick(answers) + "\n";
    const std::string name = "c" + std::to_string(100 + i) + ".case";
    // The consultation reads this file as its answers and then writes the case to the same name,
    // adding the expectations.
    dir.write(name, text);
    // The expectations come from the consultation itself.
    const Outcome saved =
        consult_run({kExamples + "car.rul", "--answers", name, "--save-case", name});
    ASSERT_EQ(saved.status, kConsultDone) << saved.err;
    names.push_back(name);
  }
  const Outcome serial = test_run({kExamples + "car.rul", ".", "--threads", "1", "--coverage"});
  const Outcome parallel = test_run({kExamples + "car.rul", ".", "--threads", "7", "--coverage"});
  EXPECT_EQ(serial.status, kTestsPassed) << serial.out;
  // Equal text means that neither the order of the cases nor the coverage totals depend on which
  // thread finishes first.
  EXPECT_EQ(serial.out, parallel.out);
  EXPECT_TRUE(serial.out.ends_with("40 passed, 0 failed\n")) << serial.out;
  {
    test::NoNewThreads no_threads;
    const Outcome alone = test_run({kExamples + "car.rul", ".", "--threads", "7", "--coverage"});
    EXPECT_EQ(alone.out, serial.out) << "where no thread starts, this one runs every case";
  }
  // Every case turned round fails on each hypothesis whose value is not 0.
  for (const std::string& name : names) {
    // Drops the minus sign after each " = ", in answers and expectations alike: at + 3 is the
    // index of the sign, so " = -0.7" becomes " = 0.7". The position need not move on, since the
    // text there no longer matches.
    std::string text = dir.read(name);
    for (std::size_t at = 0; (at = text.find(" = -", at)) != std::string::npos;)
      text.erase(at + 3, 1);
    dir.write(name, text);
  }
  const Outcome turned_serial = test_run({kExamples + "car.rul", ".", "--threads", "1"});
  const Outcome turned_parallel = test_run({kExamples + "car.rul", "."});
  EXPECT_EQ(turned_serial.out, turned_parallel.out);
  EXPECT_EQ(turned_serial.status, kTestFailed);
}

TEST(TestCommand, ACaseSavedFromTypedAnswersPassesAndReadsAsAnAnswersFile) {
  test::TempDir dir;
  // loan.rul in line mode: nodes and variables typed, each kept once in the order asked.
  const Outcome saved = consult_run({kExamples + "loan.rul", "--save-case", "loan.case"},
                                    "50\n100\n\nнет\n30\n100\n\n0.8\n");
  ASSERT_EQ(saved.status, kConsultDone) << saved.err;
  // Nodes come first and variables after, each group in the order asked, although 50 and 100 for
  // the first two variables were typed before any node. The empty typed lines leave no entry.
  EXPECT_EQ(dir.read("loan.case"), "# vurshell consult " + kExamples +
                                       "loan.rul\n"
                                       "были просрочки = нет\n"
                                       "постоянная работа = 0.8\n"
                                       "кредит = 50\n"
                                       "залог = 100\n"
                                       "платеж = 30\n"
                                       "доход = 100\n"
                                       "# ожидается: выдать кредит = 0.952\n"
                                       "# ожидается: отказать в кредите = 0\n");
  EXPECT_EQ(test_run({kExamples + "loan.rul", "loan.case"}).status, kTestsPassed);
  const Outcome again = consult_run({kExamples + "loan.rul", "--answers", "loan.case"});
  EXPECT_EQ(again.status, kConsultDone);
  // Typed and replayed answers must give the same out, so nothing that tells how an answer came
  // may be written there.
  EXPECT_EQ(again.out, saved.out);
  EXPECT_EQ(again.err, "");
}

}  // namespace
}  // namespace vur::cli
