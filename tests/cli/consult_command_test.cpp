// vurshell consult on the example rule sets: answers files with golden outputs, the line mode fed
// through a stream, and the errors.
#include "cli/consult_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace vur::cli {
namespace {

const std::string kExamples = std::string(VUR_SOURCE_DATA_DIR) + "/examples/";
const std::string kFixtures = std::string(VUR_TEST_FIXTURE_DIR) + "/cli/";

struct ConsultRun {
  int status;
  std::string out;
  std::string err;
};

ConsultRun consult(std::vector<std::string> args, const std::string& typed = "") {
  std::istringstream in(typed);
  std::ostringstream out;
  std::ostringstream err;
  const int status = run_consult(args, in, out, err, true);
  return {status, out.str(), err.str()};
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Consult, ExamplesWithAnswersFilesGiveTheirGoldenOutput) {
  struct Case {
    const char* rules;
    const char* answers;
    std::vector<std::string> flags;
    const char* golden;
  };
  const Case cases[] = {
      {"car.rul", "car.answers", {}, "car.txt"},
      {"car.rul", "car.answers", {"--how"}, "car-how.txt"},
      {"loan.rul", "loan.answers", {"--how", "--json"}, "loan-how.json"},
      // A CP866 answers file.
      {"triage.rul", "triage-cp866.answers", {"--how"}, "triage-how.txt"},
      {"triage.rul", "triage-cp866.answers", {"--json"}, "triage.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    std::vector<std::string> args = {kExamples + c.rules, "--answers", kFixtures + c.answers};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const ConsultRun run = consult(args);
    EXPECT_EQ(run.status, kConsultDone) << run.err;
    std::string expected = test::fixture_bytes("cli/" + std::string(c.golden));
    if (std::string(c.golden).ends_with(".json")) {
      // The file is named as on the command line.
      const std::string named = "\"file\": \"" + kExamples + c.rules + "\"";
      expected.replace(
          expected.find("\"file\": \"data/examples/"),
          std::string("\"file\": \"data/examples/").size() + std::string(c.rules).size() + 1,
          named);
    }
    EXPECT_EQ(run.out, expected);
    // Every question was answered from the file: nothing was asked.
    EXPECT_EQ(run.err.find("Для этого условия"), std::string::npos) << run.err;
  }
}

TEST(Consult, AKeyNeverAskedIsAWarning) {
  const ConsultRun run = consult({kExamples + "loan.rul", "--answers", kFixtures + "loan.answers"});
  EXPECT_EQ(run.status, kConsultDone);
  EXPECT_EQ(run.err, "vurshell consult: предупреждение: " + kFixtures +
                         "loan.answers:8: «лишний» не спрашивался\n");
  EXPECT_EQ(run.out, "выдать кредит: 0.952\nотказать в кредите: 0\n");
}

TEST(Consult, LineModeWithWhyAtSeveralDepths) {
  // The questions of triage.rul in the order asked: ломота, температура, кашель, насморк, боль в
  // горле (asked inside two AND rules), сыпь, одышка.
  const std::string typed =
      "-0.2\n1\nда\n0.8\n"
      "почему\n?\nпочему\n"  // the innermost rule, its parent, then nothing is left
      "0.4\nнет\n0.3\n";
  const ConsultRun run = consult({kExamples + "triage.rul"}, typed);
  EXPECT_EQ(run.status, kConsultDone) << run.err;
  EXPECT_EQ(run.out, "грипп: 0.77777777778\nпростуда: -0.7\nнужен врач: 0.46666666667\n");

  const std::string question = "Для этого условия:\n боль в горле\n";
  EXPECT_EQ(count(run.err, question), 4u) << run.err;
  const std::size_t inner = run.err.find(
      "ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА:\nAND ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:\n"
      " инфекция дыхательных путей\nПОСЫЛКА 1: насморк\n");
  const std::size_t outer = run.err.find(
      "ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА:\nAND ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:\n грипп\n"
      "ПОСЫЛКА 1: температура выше 38\nЭТА ПОСЫЛКА ИСПОЛЬЗУЕТСЯ  как Вы еe видите.\n"
      "ПОСЫЛКА 2: инфекция дыхательных путей\n");
  ASSERT_NE(inner, std::string::npos) << run.err;
  ASSERT_NE(outer, std::string::npos) << run.err;
  EXPECT_LT(inner, outer);
  EXPECT_EQ(count(run.err, "ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ"), 2u);
  // The typed answers follow their prompts.
  EXPECT_NE(run.err.find("коэффициент [-1.0...1.0]: ?\n"), std::string::npos);
}

TEST(Consult, TypedAnswersThatAreNoAnswerAreAskedAgain) {
  const ConsultRun run =
      consult({kExamples + "car.rul"}, "может быть\n1.5\n0,5\nНЕТ\nyes\nno\nno\nда\nno\nno\n");
  EXPECT_EQ(run.status, kConsultDone) << run.err;
  EXPECT_EQ(count(run.err, "Неверно задан ответ\n"), 2u);
  EXPECT_EQ(count(run.err, "Заданный коэффициент не входит в допустимые границы интервала\n"), 1u);
  EXPECT_EQ(count(run.err, "Для этого условия:\n стартер крутит\n"), 4u);
  EXPECT_EQ(run.out, "разряжен аккумулятор: 0.9\nнет топлива: 0\nнеисправно зажигание: -0.85\n");
}

TEST(Consult, VariablesTypedOrFromTheFileAndOneThatIsNoNumber) {
  // кредит and залог for the first relation, then были просрочки, then платеж and доход; "много"
  // is no number, so доход достаточен has no value and постоянная работа is not asked; the
  // relation of отказать в кредите reuses платеж and asks доход again.
  const ConsultRun run =
      consult({kExamples + "loan.rul", "--json"}, "50\n100\nнет\n30\nмного\n100\n");
  EXPECT_EQ(run.status, kConsultDone) << run.err;
  EXPECT_NE(run.err.find("Требуется задавать вопросы для оценки формулы\n"
                         "Каково значение переменной:кредит\n50\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("\"name\": \"доход\",\n      \"value\": null"), std::string::npos)
      << run.out;
  EXPECT_EQ(count(run.err, "Каково значение переменной:доход"), 2u) << run.err;
}

TEST(Consult, EndOfInputWithAQuestionOpen) {
  const ConsultRun run = consult({kExamples + "car.rul"}, "нет\n");
  EXPECT_EQ(run.status, kConsultInputEnded);
  EXPECT_TRUE(run.out.empty());
  EXPECT_TRUE(run.err.ends_with(
      "vurshell consult: ввод кончился, а вопрос остался без ответа: фары тусклые\n"))
      << run.err;
}

TEST(Consult, ErrorsConsultNothing) {
  test::TempDir dir;
  dir.write("bad.answers", "стартер крутит = да\nфары тусклые = 2\n");
  dir.write("bad.rul", "terminal_node(\"a\")\r\nnonsense\r\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{kExamples + "car.rul", "--answers", "bad.answers"},
       kConsultUsageError,
       "vurshell consult: bad.answers:2: коэффициент 2 для «фары тусклые» не входит в интервал"},
      {{kExamples + "car.rul", "--answers", "missing.answers"},
       kConsultUsageError,
       "missing.answers: Не удается прочитать файл"},
      {{"missing.rul"}, kConsultRuleFileError, "missing.rul: Не удается прочитать файл"},
      {{"bad.rul"}, kConsultRuleFileError, "bad.rul:2: "},
      {{}, kConsultUsageError, "FILE.rul is required"},
      {{kExamples + "car.rul", "--bogus"}, kConsultUsageError, "--bogus"},
      {{kExamples + "car.rul", "--answers"}, kConsultUsageError, "--answers"},
      {{kExamples + "car.rul", "car.rul"}, kConsultUsageError, "car.rul"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const ConsultRun run = consult(c.args, "да\nда\nда\nда\nда\nда\nда\n");
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Для этого условия"), std::string::npos) << run.err;
  }
}

TEST(Consult, HelpDescribesTheFormWithAnExample) {
  const ConsultRun run = consult({"--help"});
  EXPECT_EQ(run.status, kConsultDone);
  EXPECT_NE(run.out.find("Usage: vurshell consult [OPTIONS] FILE.rul"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Example: printf"), std::string::npos);
  EXPECT_NE(run.out.find("--answers"), std::string::npos);
}

}  // namespace
}  // namespace vur::cli
