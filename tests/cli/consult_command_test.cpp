// vurshell consult on the example rule sets: answers files with golden outputs, the line mode fed
// through a stream, and the errors.
#include "cli/consult_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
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

// The results of a JSON report, without what tells how the answers came.
nlohmann::json json_results(const std::string& out) {
  return nlohmann::json::parse(out).at("results");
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

TEST(Consult, AKeyNeverAskedIsAWarningAndAKeyOfNothingIsRefused) {
  test::TempDir dir;
  dir.write("kb.rul", test::cp("hypotesis_node(\"h\")\r\nterminal_node(\"t\")\r\n"
                               "terminal_node(\"u\")\r\n"
                               "vur(\"s\",\"д\",\"h\",\"pos\",\"t\",\"empty\",\"empty\",0.5)\r\n"));
  dir.write("unused.answers", "t = да\nu = нет\n");
  const ConsultRun run = consult({"kb.rul", "--answers", "unused.answers"});
  EXPECT_EQ(run.status, kConsultDone);
  EXPECT_EQ(run.err, "vurshell consult: предупреждение: unused.answers:2: «u» не спрашивался\n");
  EXPECT_EQ(run.out, "h: 0.5\n");

  // A key that is neither a terminal node nor a variable of a formula stops before anything is
  // asked: a hypothesis, a misspelt node, a variable no formula uses.
  for (const char* key : {"h", "т", "x"}) {
    dir.write("extra.answers", "t = да\n" + std::string(key) + " = 1\n");
    const ConsultRun refused = consult({"kb.rul", "--answers", "extra.answers"}, "да\n");
    EXPECT_EQ(refused.status, kConsultUsageError) << key;
    EXPECT_EQ(refused.err, "vurshell consult: extra.answers:2: «" + std::string(key) +
                               "» не узел-факт этого набора правил и не переменная его формул\n");
    EXPECT_EQ(refused.out, "");
  }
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

TEST(Consult, AVariableIsAskedUntilItsAnswerIsANumber) {
  // кредит and залог for the first relation; the line after it is no choice for the formula
  // prompt, so it answers были просрочки; платеж, then доход, where "много" and "" are no number
  // and are asked again; да answers постоянная работа. The relation of отказать в кредите reuses
  // платеж and доход.
  const ConsultRun run =
      consult({kExamples + "loan.rul", "--json"}, "50\n100\nнет\n30\nмного\n\n100\nда\n");
  EXPECT_EQ(run.status, kConsultDone) << run.err;
  EXPECT_NE(run.err.find("Требуется задавать вопросы для оценки формулы\n"
                         "Каково значение переменной:кредит\n50\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(count(run.err, "Значение переменной должно быть числом\n"), 2u) << run.err;
  EXPECT_EQ(count(run.err, "Каково значение переменной:доход\n"), 3u) << run.err;
  EXPECT_NE(run.out.find("\"name\": \"доход\",\n      \"value\": 100"), std::string::npos)
      << run.out;
  // The same answers from a file give the same results.
  const ConsultRun from_file =
      consult({kExamples + "loan.rul", "--answers", kFixtures + "loan.answers", "--json"});
  EXPECT_EQ(from_file.status, kConsultDone) << from_file.err;
  EXPECT_EQ(json_results(run.out), json_results(from_file.out));
}

TEST(Consult, WhyAtAVariableExplainsTheChainOutwardsAndAsksAgain) {
  // At залог: почему explains the relational rule that needs it, ? the rule above it, then
  // nothing is left and the question comes again; the value then goes where it belongs.
  const ConsultRun run =
      consult({kExamples + "loan.rul"}, "50\nпочему\n?\nпочему\n100\n\nнет\n30\n100\n\nда\n");
  EXPECT_EQ(run.status, kConsultDone) << run.err;
  EXPECT_EQ(run.out, "выдать кредит: 0.952\nотказать в кредите: 0\n");
  EXPECT_EQ(count(run.err, "Каково значение переменной:залог\n"), 4u) << run.err;
  const std::size_t inner = run.err.find(
      "ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА\nС РЕЛЯЦИОННЫМ ВЫРАЖЕНИЕМ, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:\n"
      " залог достаточен\nПОСЫЛКА 1: ltv < 0.8\n");
  const std::size_t outer = run.err.find(
      "ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА\nПРОСТОГО ТИПА, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:\n"
      " выдать кредит\nПОСЫЛКА 1: залог достаточен\n");
  ASSERT_NE(inner, std::string::npos) << run.err;
  ASSERT_NE(outer, std::string::npos) << run.err;
  EXPECT_LT(inner, outer);
  EXPECT_EQ(count(run.err, "ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ"), 2u) << run.err;
  // почему is no value that failed.
  EXPECT_EQ(run.err.find("должно быть числом"), std::string::npos) << run.err;
}

TEST(Consult, TheChoiceAfterARelationalRuleInLines) {
  // After the questions of ltv: почему explains the relational rule and the prompt comes again,
  // дальше goes on. After those of нагрузка an empty line goes on.
  const ConsultRun run =
      consult({kExamples + "loan.rul"}, "50\n100\nпочему\nдальше\nнет\n30\n100\n\nда\n");
  EXPECT_EQ(run.status, kConsultDone) << run.err;
  EXPECT_EQ(run.out, "выдать кредит: 0.952\nотказать в кредите: 0\n");
  const std::string prompt =
      "Для просмотра причины этих вопросов,\nили такой обработки введите:\t\n"
      "почему, или дальше (пустая строка): ";
  EXPECT_EQ(count(run.err, prompt), 3u) << run.err;
  EXPECT_NE(run.err.find(prompt + "почему\n\nПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА\n"
                                  "С РЕЛЯЦИОННЫМ ВЫРАЖЕНИЕМ, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:\n"
                                  " залог достаточен\n"),
            std::string::npos)
      << run.err;
  // All from the answers file: nothing to choose, nothing read.
  const ConsultRun quiet =
      consult({kExamples + "loan.rul", "--answers", kFixtures + "loan.answers"});
  EXPECT_EQ(quiet.err.find("Для просмотра причины"), std::string::npos) << quiet.err;
}

// The words of the line mode in any letter case, with blanks around them, at each of its three
// prompts, over loan.rul: its questions come in the order кредит, залог, (the choice after ltv),
// были просрочки, платеж, доход, (the choice after нагрузка), постоянная работа.
TEST(Consult, LineModeWordsInAnyLetterCase) {
  const std::string results = "выдать кредит: 0.952\nотказать в кредите: 0\n";
  const std::string choice =
      "Для просмотра причины этих вопросов,\nили такой обработки введите:\t\n"
      "почему, или дальше (пустая строка): ";
  const std::string node_rule =
      "ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА\nПРОСТОГО ТИПА, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:\n"
      " выдать кредит\nПОСЫЛКА 1: были просрочки\n";
  const std::string relation_rule =
      "ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА\nС РЕЛЯЦИОННЫМ ВЫРАЖЕНИЕМ, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:\n"
      " залог достаточен\nПОСЫЛКА 1: ltv < 0.8\n";
  for (const std::string why : {"почему", "Почему", "ПОЧЕМУ", "пОчЕмУ", " ПОЧЕМУ\t", "?"}) {
    SCOPED_TRACE(why);
    // At a node's question: the rule that asks it, and the question again.
    const ConsultRun at_node =
        consult({kExamples + "loan.rul"}, "50\n100\n\n" + why + "\nнет\n30\n100\n\nда\n");
    EXPECT_EQ(at_node.status, kConsultDone) << at_node.err;
    EXPECT_EQ(at_node.out, results);
    EXPECT_EQ(count(at_node.err, "Для этого условия:\n были просрочки\n"), 2u) << at_node.err;
    EXPECT_EQ(count(at_node.err, node_rule), 1u) << at_node.err;
    EXPECT_EQ(count(at_node.err, "Неверно задан ответ"), 0u) << at_node.err;
    // At a variable's question: the relational rule that needs it, and the question again.
    const ConsultRun at_variable =
        consult({kExamples + "loan.rul"}, "50\n" + why + "\n100\n\nнет\n30\n100\n\nда\n");
    EXPECT_EQ(at_variable.status, kConsultDone) << at_variable.err;
    EXPECT_EQ(at_variable.out, results);
    EXPECT_EQ(count(at_variable.err, "Каково значение переменной:залог\n"), 2u) << at_variable.err;
    EXPECT_EQ(count(at_variable.err, relation_rule), 1u) << at_variable.err;
    EXPECT_EQ(count(at_variable.err, "должно быть числом"), 0u) << at_variable.err;
    // At the choice after a relational rule: the rule, and the choice again.
    const ConsultRun at_choice =
        consult({kExamples + "loan.rul"}, "50\n100\n" + why + "\n\nнет\n30\n100\n\nда\n");
    EXPECT_EQ(at_choice.status, kConsultDone) << at_choice.err;
    EXPECT_EQ(at_choice.out, results);
    EXPECT_EQ(count(at_choice.err, choice), 3u) << at_choice.err;
    EXPECT_EQ(count(at_choice.err, choice + why + "\n\n" + relation_rule), 1u) << at_choice.err;
  }
  // дальше goes on from the choice; да and нет answer a node; in any case.
  const std::vector<std::array<std::string, 3>> words = {
      {"дальше", "нет", "да"}, {"Дальше", "Нет", "Да"},   {"ДАЛЬШЕ", "НЕТ", "ДА"},
      {"дАлЬшЕ", "нЕт", "дА"}, {" дальше ", "no", "yes"}, {"\tдальше", "No", "Yes"},
  };
  for (const auto& [next, no, yes] : words) {
    SCOPED_TRACE(next + " " + no + " " + yes);
    const ConsultRun run = consult({kExamples + "loan.rul"},
                                   "50\n100\n" + next + "\n" + no + "\n30\n100\n\n" + yes + "\n");
    EXPECT_EQ(run.status, kConsultDone) << run.err;
    EXPECT_EQ(run.out, results);
    EXPECT_EQ(count(run.err, choice), 2u) << run.err;
    EXPECT_EQ(count(run.err, "Для этого условия:"), 2u) << run.err;
    EXPECT_EQ(count(run.err, "Неверно задан ответ"), 0u) << run.err;
  }
  // A word that only looks like one is no answer: nor is да with its а in an overlong form.
  for (const std::string near : {"почем", "почему?", "по чему", "почемуу", "д\xE0\x90\xB0"}) {
    const ConsultRun run =
        consult({kExamples + "loan.rul"}, "50\n100\n\n" + near + "\nнет\n30\n100\n\nда\n");
    EXPECT_EQ(run.out, results) << near;
    EXPECT_EQ(count(run.err, "Неверно задан ответ"), 1u) << near << "\n" << run.err;
    EXPECT_EQ(count(run.err, "ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ"), 0u) << near << "\n" << run.err;
  }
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
      {{"-", "--answers", "-"}, kConsultUsageError, "standard input (-) can be only one"},
      {{kExamples + "car.rul", "--answer", "фары тусклые"},
       kConsultUsageError,
       "vurshell consult: --answer фары тусклые: ожидается КЛЮЧ = ЗНАЧЕНИЕ"},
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

// The answers file is read while the rule file loads; a rule file that cannot be used is still the
// one error told, whatever the answers file holds.
TEST(Consult, TheRuleFilesErrorComesBeforeTheAnswersFiles) {
  test::TempDir dir;
  dir.write("bad.rul", "hypotesis_node(\"h\")\r\nnot a fact\r\n");
  dir.write("bad.answers", "no equals sign\n");
  for (const char* rules : {"missing.rul", "bad.rul"}) {
    for (const char* answers : {"missing.answers", "bad.answers"}) {
      SCOPED_TRACE(std::string(rules) + " " + answers);
      const ConsultRun run = consult({rules, "--answers", answers});
      EXPECT_EQ(run.status, kConsultRuleFileError);
      EXPECT_NE(run.err.find(rules), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find(answers), std::string::npos) << run.err;
    }
  }
}

TEST(Consult, RuleAndAnswersFilesFromStandardInputPipesAndTheCommandLine) {
  const std::string golden = test::fixture_bytes("cli/car.txt");
  const std::string car = test::fixture_bytes("../../data/examples/car.rul");
  const std::string answers = test::fixture_bytes("cli/car.answers");
  // "-" is standard input, for either file.
  const ConsultRun rules_in = consult({"-", "--answers", kFixtures + "car.answers"}, car);
  EXPECT_EQ(rules_in.status, kConsultDone) << rules_in.err;
  EXPECT_EQ(rules_in.out, golden);
  const ConsultRun answers_in = consult({kExamples + "car.rul", "--answers", "-"}, answers);
  EXPECT_EQ(answers_in.status, kConsultDone) << answers_in.err;
  EXPECT_EQ(answers_in.out, golden);

  // A FIFO is read like a file, its writer coming later.
  test::TempDir dir;
  ASSERT_EQ(mkfifo("rules.fifo", 0600), 0);
  std::thread writer([&] {
    std::ofstream fifo("rules.fifo", std::ios::binary);
    fifo << car;
  });
  const ConsultRun from_fifo = consult({"rules.fifo", "--answers", kFixtures + "car.answers"});
  // A reader that never opened the FIFO would leave the writer waiting: this one lets it go.
  const int release = open("rules.fifo", O_RDONLY | O_NONBLOCK);
  writer.join();
  close(release);
  EXPECT_EQ(from_fifo.status, kConsultDone) << from_fifo.err;
  EXPECT_EQ(from_fifo.out, golden);

  // --answer beside the file takes the place of its answer; alone, with a quoted key.
  const ConsultRun turned = consult({kExamples + "car.rul", "--answers", kFixtures + "car.answers",
                                     "--answer", "фары тусклые=нет"});
  EXPECT_EQ(turned.status, kConsultDone) << turned.err;
  EXPECT_EQ(turned.out,
            "разряжен аккумулятор: -0.9\nнет топлива: 0\nнеисправно зажигание: -0.85\n");
  dir.write("kb.rul",
            test::cp("hypotesis_node(\"h\")\r\nterminal_node(\"  т \")\r\n"
                     "vur(\"s\",\"д\",\"h\",\"pos\",\"  т \",\"empty\",\"empty\",0.5)\r\n"));
  const ConsultRun quoted = consult({"kb.rul", "--answer", "\"  т \" = да"});
  EXPECT_EQ(quoted.status, kConsultDone) << quoted.err;
  EXPECT_EQ(quoted.out, "h: 0.5\n");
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
