// `vurshell consult --protocol json`: a whole consultation with WHY, formulas and HOW, as a host
// program drives it one line at a time; every malformed line; the end of the input.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/consult_command.h"
#include "support/files.h"

namespace vur::cli {
namespace {

using Json = nlohmann::ordered_json;

const std::string kExamples = std::string(VUR_SOURCE_DATA_DIR) + "/examples/";

struct Exchange {
  int status;
  std::vector<Json> out;  // every line, parsed
  std::string err;
};

// Runs one whole consultation with every line already in the input, so no line can depend on what
// came out before it: the order of lines must match the order in which the needs arise. When the
// lines run out the program reads the end of its input, which is how the tests reach
// kConsultInputEnded. The extra arguments follow --protocol json.
Exchange drive(const std::string& file, const std::vector<std::string>& lines,
               std::vector<std::string> extra = {}) {
  std::string typed;
  for (const auto& line : lines) typed += line + "\n";
  std::istringstream in(typed);
  std::ostringstream out;
  std::ostringstream err;
  std::vector<std::string> args{kExamples + file, "--protocol", "json"};
  args.insert(args.end(), extra.begin(), extra.end());
  const int status = run_consult(args, in, out, err);
  Exchange exchange{status, {}, err.str()};
  std::istringstream text(out.str());
  for (std::string line; std::getline(text, line);) {
    // With exceptions turned off, text that is not JSON parses to a discarded value instead of
    // throwing here. That value is no object, so the check after it fails and shows the line.
    Json object = Json::parse(line, nullptr, false);
    EXPECT_TRUE(object.is_object()) << line;
    // The default 0 makes an object without a version fail the comparison with 1, just as a wrong
    // version does.
    EXPECT_EQ(object.value("version", 0), 1) << line;
    exchange.out.push_back(object);
  }
  return exchange;
}

// The sequence of types is the outline of a dialogue, compared as a whole before single objects
// are looked into. An object without a type becomes "?", so it shows in the comparison.
std::vector<std::string> types(const Exchange& exchange) {
  std::vector<std::string> out;
  for (const Json& object : exchange.out) out.push_back(object.value("type", "?"));
  return out;
}

TEST(Protocol, AWholeConsultationOfLoanWithWhyFormulasAndHow) {
  // Line i of the input replies to object i of the output: {"value": 50} replies to out[0], which
  // asks for кредит, and the first how replies to out[12], the results. Fourteen lines thus give
  // fifteen objects, and inserting or removing a line shifts every index used below.
  const Exchange e = drive("loan.rul", {
                                           R"({"value": 50})",     // кредит
                                           R"({"value": 100})",    // залог
                                           R"({"why": true})",     // after the formula
                                           R"({"next": true})",    //
                                           R"({"why": true})",     // были просрочки
                                           R"({"why": true})",     //
                                           R"({"answer": "да"})",  //
                                           R"({"value": 30})",     // платеж
                                           R"({"value": 100})",    // доход
                                           R"({"next": true})",    //
                                           R"({"answer": 0.8})",  // постоянная работа
                                           R"({"next": true})",  // отказать: the values reused
                                           R"({"how": "выдать кредит"})",
                                           R"({"how": "были просрочки"})",
                                       });
  EXPECT_EQ(e.status, 0) << e.err;
  // A why does not move the consultation on but sends the open need again with the explanation
  // added. So one why makes two formula_done in a row, and two whys make three questions about one
  // node. The fatal check also guards the indexing that follows.
  ASSERT_EQ(types(e), (std::vector<std::string>{"variable", "variable", "formula_done",
                                                "formula_done", "question", "question", "question",
                                                "variable", "variable", "formula_done", "question",
                                                "formula_done", "results", "how", "how"}));
  EXPECT_EQ(e.out[0]["name"], "кредит");
  EXPECT_EQ(e.out[0]["notices"][0]["text"], "Требуется задавать вопросы для оценки формулы");
  EXPECT_EQ(e.out[1]["name"], "залог");
  EXPECT_EQ(e.out[2]["node"], "залог достаточен");
  EXPECT_EQ(e.out[2]["text"], "0.8");
  EXPECT_TRUE(e.out[2]["why"].empty());
  ASSERT_EQ(e.out[3]["why"].size(), 1u);  // the relational rule explained
  EXPECT_EQ(e.out[3]["why"][0][1], "С РЕЛЯЦИОННЫМ ВЫРАЖЕНИЕМ, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:");
  // WHY level after level, then nothing left to explain.
  EXPECT_EQ(e.out[4]["node"], "были просрочки");
  EXPECT_TRUE(e.out[4]["why"].empty());
  ASSERT_EQ(e.out[5]["why"].size(), 1u);
  EXPECT_EQ(e.out[5]["why"][0][2], " выдать кредит");
  EXPECT_FALSE(e.out[5]["why_exhausted"]);
  // The second why finds no further level, so the question repeats the explanation it already had.
  // Only why_exhausted tells the host that asking once more brings nothing new.
  EXPECT_EQ(e.out[6]["why"], e.out[5]["why"]);
  EXPECT_TRUE(e.out[6]["why_exhausted"]);
  EXPECT_EQ(e.out[7]["name"], "платеж");
  EXPECT_EQ(e.out[9]["node"], "доход достаточен");
  EXPECT_EQ(e.out[10]["node"], "постоянная работа");
  // The second relational rule reuses the values given for the first.
  EXPECT_EQ(e.out[11]["node"], "отказать в кредите");
  const Json& results = e.out[12];
  ASSERT_EQ(results["results"].size(), 2u);
  EXPECT_EQ(results["results"][0]["hypothesis"], "выдать кредит");
  EXPECT_EQ(results["results"][0]["text"], "0.7");
  // Two nodes were put as questions, "были просрочки" and "постоянная работа". The first went out
  // three times because of the whys but counts once, and the variables are not counted here.
  EXPECT_EQ(results["questions"].size(), 2u);
  EXPECT_EQ(e.out[13]["node"], "выдать кредит");
  EXPECT_EQ(e.out[13]["lines"][0], "ПРАВИЛА, ПОДДЕРЖИВАЮЩИЕ ЭТО ЗАКЛЮЧЕНИЕ:");
  // HOW of a node the user answered gives the record of that answer, while HOW of a derived node,
  // one object earlier, lists the rules behind it.
  EXPECT_EQ(e.out[14]["lines"][0], "ВЫ СКАЗАЛИ, ЧТО: ");
}

// Each line is tried in a consultation of its own, so a refused line cannot influence the next
// case. The open need in all of them is the first question of triage.rul, which decides which
// members are expected.
TEST(Protocol, AMalformedLineGetsAnErrorAndTheSameNeedAgain) {
  struct Case {
    const char* line;
    const char* message;
  };
  // The cases cover three stages of refusal: text that is no JSON object, an object with the wrong
  // number of members, and a single member that does not suit the need or has a bad value. "value"
  // and "how" are refused although well formed, because a question is open. A true is not taken
  // for "да", and -1e300 tries the range check with a number far outside it.
  const Case cases[] = {
      {"да", "строка не является объектом JSON"},
      {"[1, 2]", "строка не является объектом JSON"},
      {R"({"answer": "да", "why": true})",
       "объект должен иметь ровно один член: answer, why, value, next или how"},
      {R"({"value": 3})", "«value» здесь не ожидается"},
      {R"({"answer": "может быть"})", "Неверно задан ответ"},
      {R"({"answer": true})", "Неверно задан ответ"},
      {R"({"answer": 1.5})", "Заданный коэффициент не входит в допустимые границы интервала"},
      {R"({"answer": -1e300})", "Заданный коэффициент не входит в допустимые границы интервала"},
      {R"({"why": 1})", "why: ожидается true"},
      {R"({"how": "x"})", "«how» здесь не ожидается"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Exchange e = drive("triage.rul", {c.line});
    // Four objects: the question, the error, the question again and the error for the ended input.
    // The check is fatal because the lines below index up to out[3].
    ASSERT_EQ(e.out.size(), 4u);
    EXPECT_EQ(e.out[0]["type"], "question");
    EXPECT_EQ(e.out[1]["type"], "error");
    EXPECT_EQ(e.out[1]["message"], c.message);
    // The whole object is compared, so the repeated question must carry no trace of the refused
    // line.
    EXPECT_EQ(e.out[2], e.out[0]);
    EXPECT_EQ(e.out[3]["type"], "error");  // then the input ended
    EXPECT_EQ(e.status, kConsultInputEnded);
  }
}

TEST(Protocol, AVariableTakesOnlyANumber) {
  // Neither a word for a number nor null is taken as a value, and after each the same kind of need
  // returns. The sixth object is the error for the input that ends while the variable is still
  // open.
  const Exchange e = drive("loan.rul", {R"({"value": "тридцать"})", R"({"value": null})"});
  EXPECT_EQ(types(e), (std::vector<std::string>{"variable", "error", "variable", "error",
                                                "variable", "error"}));
  EXPECT_EQ(e.out[1]["message"], "value: ожидается число");
  EXPECT_EQ(e.status, kConsultInputEnded);
}

TEST(Protocol, AnswersFromTheAnswersFileAreTakenFirst) {
  const Exchange e =
      drive("loan.rul", {R"({"next": true})", R"({"next": true})", R"({"next": true})"},
            {"--answers", std::string(VUR_TEST_FIXTURE_DIR) + "/cli/loan.answers"});
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(types(e),
            (std::vector<std::string>{"formula_done", "formula_done", "formula_done", "results"}));
}

// WHY NOT after the results: the consultation run again with the answers it got, its steps for
// the node written down; the same explanation as `consult --why-not` with the same answers.
TEST(Protocol, WhyNotAfterTheResultsExplainsAsTheCommandLineDoes) {
  const std::string answers = std::string(VUR_TEST_FIXTURE_DIR) + "/cli/loan.answers";
  const Exchange e = drive("loan.rul",
                           {R"({"next": true})", R"({"next": true})", R"({"next": true})",
                            R"({"why_not": "отказать в кредите"})", R"({"why_not": "нет такого"})"},
                           {"--answers", answers});
  EXPECT_EQ(e.status, 0) << e.err;
  // The last line names a hypothesis that does not exist. It gets an error object, but the
  // consultation has already finished, so the status stays 0.
  ASSERT_EQ(types(e), (std::vector<std::string>{"formula_done", "formula_done", "formula_done",
                                                "results", "why_not", "error"}));
  std::istringstream in;
  std::ostringstream out, err;
  ASSERT_EQ(run_consult({kExamples + "loan.rul", "--answers", answers, "--json", "--why-not",
                         "отказать в кредите"},
                        in, out, err),
            0);
  // Only the why_not members are compared, since the objects around them differ: one is a single
  // line of the protocol, the other the full document of --json.
  EXPECT_EQ(e.out[4]["why_not"], Json::parse(out.str())["why_not"]);
}

// The ladder doubles its work on every level: a step limit ends the consultation with its error.
TEST(Protocol, AStepLimitEndsARunawayConsultationWithItsError) {
  std::istringstream in("{\"answer\": \"да\"}\n");
  std::ostringstream out, err;
  const int status = run_consult({std::string(VUR_TEST_FIXTURE_DIR) + "/cli/ladder.rul",
                                  "--protocol", "json", "--step-limit", "1000"},
                                 in, out, err);
  // The step limit has no status of its own: it shares kConsultOutOfMemory, and the message is
  // what tells the two apart.
  EXPECT_EQ(status, kConsultOutOfMemory);
  // Cuts out the last object by its opening brace. This works while the error object is flat; a
  // nested object would make the cut begin inside it.
  const std::string last = out.str().substr(out.str().rfind('{'));
  EXPECT_EQ(Json::parse(last)["message"],
            "Консультация прервана: слишком много вычислений правил до следующего вопроса");
}

TEST(Protocol, TheEndOfTheInputWithANeedOpenExitsWithThree) {
  // One answer does not finish car.rul, so the input ends with a need open. The test looks only at
  // the last object and does not depend on how many needs came before.
  const Exchange e = drive("car.rul", {R"({"answer": "нет"})"});
  EXPECT_EQ(e.status, kConsultInputEnded);
  ASSERT_FALSE(e.out.empty());
  EXPECT_EQ(e.out.back()["type"], "error");
}

}  // namespace
}  // namespace vur::cli
