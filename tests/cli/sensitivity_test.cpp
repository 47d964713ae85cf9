// vurshell consult --sensitivity: the runs with one answer turned round on rule sets worked out by
// hand, every entry compared, in JSON and in the sorted text.
#include "cli/sensitivity.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/consult_command.h"
#include "engine/kb/rul_file.h"
#include "support/files.h"
#include "support/no_new_threads.h"

namespace vur::cli {
namespace {

using nlohmann::json;

const std::string kExamples = std::string(VUR_SOURCE_DATA_DIR) + "/examples/";

std::string rules(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += test::cp(line) + "\r\n";
  return text;
}

struct ConsultRun {
  int status;
  std::string out;
  std::string err;
};

ConsultRun consult(const std::string& rule_file, std::vector<std::string> flags,
                   const std::string& typed) {
  std::vector<std::string> args = {rule_file, "--sensitivity"};
  args.insert(args.end(), flags.begin(), flags.end());
  std::istringstream in(typed);
  std::ostringstream out, err;
  const int status = run_consult(args, in, out, err);
  return {status, out.str(), err.str()};
}

// h1 <- a (0.8); h1 <- a AND b (0.5); h2 <- NOT c, non-reversible (0.6). Answers a да, b 0.4,
// c -0.5 give h1 = 0.8 (0.8 and 0, as 0.4 rounds to 0) and h2 = 0 (cut by the negative c).
// a нет: h1 gets -0.8 and -0.5 (-1 AND 0 is -1), together -0.9. b -0.4: still rounds to 0.
// c 0.5: h2 = -0.6 * 0.5 = -0.3.
const std::vector<std::string> kHandWorked = {
    R"(hypotesis_node("h1"))",
    R"(hypotesis_node("h2"))",
    R"(terminal_node("a"))",
    R"(terminal_node("b"))",
    R"(terminal_node("c"))",
    R"(vur("s","д","h1","pos","a","empty","empty",0.8))",
    R"(vur("a","д","h1","pos","a","pos","b",0.5))",
    R"(vur("s","н","h2","neg","c","empty","empty",0.6))",
};

TEST(Sensitivity, EveryQuestionTurnedInTheOrderAsked) {
  test::TempDir dir;
  dir.write("kb.rul", rules(kHandWorked));
  const ConsultRun run = consult("kb.rul", {"--json"}, "да\n0.4\n-0.5\n");
  ASSERT_EQ(run.status, kConsultDone) << run.err;
  const json document = json::parse(run.out);
  EXPECT_EQ(document.at("results").at(0).at("certainty"), 0.8);
  EXPECT_EQ(document.at("sensitivity"), json::parse(R"([
    {"node": "a", "answer": "no", "certainty": -1, "results": [{"hypothesis": "h1", "certainty": -0.9},
                                              {"hypothesis": "h2", "certainty": 0}],
     "new_questions": []},
    {"node": "b", "answer": "certainty", "certainty": -0.4, "results": [{"hypothesis": "h1", "certainty": 0.8},
                                              {"hypothesis": "h2", "certainty": 0}],
     "new_questions": []},
    {"node": "c", "answer": "certainty", "certainty": 0.5, "results": [{"hypothesis": "h1", "certainty": 0.8},
                                             {"hypothesis": "h2", "certainty": -0.3}],
     "new_questions": []}
  ])"));
  // Nothing is asked again: three questions, each once.
  std::size_t asked = 0;
  for (std::size_t at = run.err.find("Для этого условия"); at != std::string::npos;
       at = run.err.find("Для этого условия", at + 1))
    ++asked;
  EXPECT_EQ(asked, 3u);
}

TEST(Sensitivity, TextPutsTheLargestChangesFirst) {
  test::TempDir dir;
  dir.write("kb.rul", rules(kHandWorked));
  dir.write("kb.answers", "a = да\nb = 0.4\nc = -0.5\n");
  const ConsultRun run = consult("kb.rul", {"--answers", "kb.answers"}, "");
  ASSERT_EQ(run.status, kConsultDone) << run.err;
  EXPECT_EQ(run.out,
            "h1: 0.8\n"
            "h2: 0\n"
            "\n"
            "Чувствительность: каждый ответ наоборот\n"
            "  a: да → нет\n"
            "    h1: 0.8 → -0.9 (-1.7)\n"
            "    h2: 0 → 0 (без изменений)\n"
            "  c: -0.5 → 0.5\n"
            "    h2: 0 → -0.3 (-0.3)\n"
            "    h1: 0.8 → 0.8 (без изменений)\n"
            "  b: 0.4 → -0.4\n"
            "    h1: 0.8 → 0.8 (без изменений)\n"
            "    h2: 0 → 0 (без изменений)\n");
}

TEST(Sensitivity, VariablesGetTheirAnswersInTheOrderGiven) {
  // "много" is no number and доход is asked again; the line after the formula answers были
  // просрочки, the last one постоянная работа. The run with были просрочки turned takes the
  // variables as given, so it asks nothing new and differs in that answer alone.
  const ConsultRun run =
      consult(kExamples + "loan.rul", {"--json"}, "50\n100\nнет\n30\nмного\n100\nда\n");
  ASSERT_EQ(run.status, kConsultDone) << run.err;
  const json entries = json::parse(run.out).at("sensitivity");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].at("node"), "были просрочки");
  EXPECT_EQ(entries[0].at("answer"), "yes");
  EXPECT_EQ(entries[0].at("new_questions"), json::array());
  std::map<std::string, double> results;
  for (const json& r : entries[0].at("results"))
    results[r.at("hypothesis").get<std::string>()] = r.at("certainty").get<double>();
  // 0.5 from the collateral, -0.6 from the arrears, 0.76 from income and a steady job.
  EXPECT_NEAR(results.at("выдать кредит"), (0.76 + (0.5 - 0.6) / (1 - 0.5)) / (1 - 0.2), 1e-12);
  EXPECT_EQ(results.at("отказать в кредите"), 0.9);
}

TEST(Sensitivity, AVariableAnsweredTwiceKeepsBothAnswersInEveryRun) {
  // "abc" is no number and x is asked again: h1 and h2 get 0.5 from x = 7 in every run; only
  // h3 follows the turned answer.
  test::TempDir dir;
  dir.write("kb.rul", rules({R"(hypotesis_node("h1"))", R"(hypotesis_node("h2"))",
                             R"(hypotesis_node("h3"))", R"(terminal_node("t"))",
                             R"(vur("f","д","h1","pos","x > 1","empty","empty",0.5))",
                             R"(vur("f","д","h2","pos","x > 5","empty","empty",0.5))",
                             R"(vur("s","д","h3","pos","t","empty","empty",0.4))"}));
  const ConsultRun small = consult("kb.rul", {"--json"}, "abc\n7\nда\n");
  ASSERT_EQ(small.status, kConsultDone) << small.err;
  EXPECT_EQ(json::parse(small.out).at("sensitivity"), json::parse(R"([
    {"node": "t", "answer": "no", "certainty": -1, "results": [{"hypothesis": "h1", "certainty": 0.5},
                                              {"hypothesis": "h2", "certainty": 0.5},
                                              {"hypothesis": "h3", "certainty": -0.4}],
     "new_questions": []}])"));
}

// Each run must give what a fresh consultation gives with the same answers file, the one answer
// turned round: random rule sets of every rule kind, cycles included, with a relational rule.
TEST(Sensitivity, EachRunIsTheConsultationWithThatAnswerTurned) {
  std::mt19937 random(20261222);
  auto pick = [&](std::vector<std::string> from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  const std::vector<std::string> nodes = {"t1", "t2", "t3", "t4", "m1", "m2", "h1", "h2"};
  const std::vector<std::string> answers = {"да", "нет", "0.3", "-0.7", "0", "1", "-0.2"};
  auto turned = [](const std::string& answer) -> std::string {
    if (answer == "да") return "нет";
    if (answer == "нет") return "да";
    if (answer == "0") return "0";
    return answer.front() == '-' ? answer.substr(1) : "-" + answer;
  };
  test::TempDir dir;
  for (int set = 0; set < 40; ++set) {
    SCOPED_TRACE("rule set " + std::to_string(set));
    std::vector<std::string> lines = {R"(hypotesis_node("h1"))", R"(hypotesis_node("h2"))"};
    for (const char* t : {"t1", "t2", "t3", "t4"})
      lines.push_back("terminal_node(\"" + std::string(t) + "\")");
    for (int r = 0; r < 7; ++r) {
      const std::string kind = pick({"s", "a", "o"});
      const bool two = kind != "s";
      lines.push_back("vur(\"" + kind + "\",\"" + pick({"д", "н"}) + "\",\"" +
                      pick({"m1", "m2", "h1", "h2", "h1"}) + "\",\"" + pick({"pos", "neg"}) +
                      "\",\"" + pick(nodes) + "\",\"" + (two ? pick({"pos", "neg"}) : "empty") +
                      "\",\"" + (two ? pick(nodes) : "empty") + "\"," + pick({"0.9", "0.5", "1"}) +
                      ")");
    }
    lines.push_back(R"(vur("f","д","m2","pos","x > 2","empty","empty",0.7))");
    dir.write("kb.rul", rules(lines));
    std::map<std::string, std::string> given;
    auto write_answers = [&](const std::map<std::string, std::string>& a) {
      std::string text = "x = 3\n";
      for (const auto& [node, answer] : a) text += node + " = " + answer + "\n";
      dir.write("kb.answers", text);
    };
    for (const char* t : {"t1", "t2", "t3", "t4"}) given[t] = pick(answers);
    write_answers(given);
    const ConsultRun run = consult("kb.rul", {"--answers", "kb.answers", "--json"}, "");
    ASSERT_EQ(run.status, kConsultDone) << run.err;
    const json document = json::parse(run.out);
    const json& questions = document.at("questions");
    const json& entries = document.at("sensitivity");
    ASSERT_EQ(entries.size(), questions.size());
    for (std::size_t q = 0; q < questions.size(); ++q) {
      const std::string node = questions[q].at("node");
      EXPECT_EQ(entries[q].at("node"), node);
      auto changed = given;
      changed[node] = turned(given[node]);
      write_answers(changed);
      std::vector<std::string> args = {"kb.rul", "--answers", "kb.answers", "--json"};
      std::istringstream in;
      std::ostringstream out, err;
      ASSERT_EQ(run_consult(args, in, out, err), kConsultDone) << err.str();
      const json fresh = json::parse(out.str()).at("results");
      ASSERT_EQ(entries[q].at("results").size(), fresh.size());
      for (std::size_t h = 0; h < fresh.size(); ++h)
        EXPECT_EQ(entries[q].at("results")[h].at("certainty"), fresh[h].at("certainty"))
            << node << " turned, " << fresh[h].at("hypothesis");
      EXPECT_EQ(entries[q].at("new_questions"), json::array());
    }
  }
}

}  // namespace
}  // namespace vur::cli

namespace vur::cli {
namespace {

// The runs on several threads over the one rule set give what one thread gives, in the order
// asked; a limit keeps the first questions only.
TEST(Sensitivity, RunsOnSeveralThreadsAndUpToALimitGiveWhatOneThreadGives) {
  FactStore store;
  read_all(store, kExamples + "car.rul");
  std::vector<AskedQuestion> questions;
  int k = 0;
  for (const TerminalNode& t : store.terminal_node)
    questions.push_back(AskedQuestion{t.text.str(),
                                      k % 3 == 0   ? Answer::yes
                                      : k % 3 == 1 ? Answer::no
                                                   : Answer::certainty,
                                      (k++ % 3 == 2) ? 0.4 : (k % 3 == 1 ? 1.0 : -1.0)});
  const AnswersFile none;
  SensitivitySettings one;
  one.threads = 1;
  const auto serial = sensitivity_runs(store, questions, {}, none, one);
  ASSERT_EQ(serial.size(), questions.size());
  std::size_t reported = 0;
  SensitivitySettings many;
  many.threads = 8;
  many.progress = [&](std::size_t done, std::size_t total) {
    EXPECT_LE(done, total);
    reported = done;
  };
  const auto parallel = sensitivity_runs(store, questions, {}, none, many);
  EXPECT_EQ(reported, questions.size());
  ASSERT_EQ(parallel.size(), serial.size());
  for (std::size_t i = 0; i < serial.size(); ++i) {
    EXPECT_EQ(parallel[i].turned.node, serial[i].turned.node) << i;
    EXPECT_EQ(parallel[i].results, serial[i].results) << i;
  }
  SensitivitySettings limited;
  limited.limit = 3;
  const auto first = sensitivity_runs(store, questions, {}, none, limited);
  ASSERT_EQ(first.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(first[i].results, serial[i].results) << i;
}

// Where no thread can be started (a low limit of memory), this one makes every run. (A suite of
// its own: the thread sanitizer's run of the Sensitivity tests needs no stack-size trick.)
TEST(SensitivityAlone, WhereNoThreadStartsTheCallerMakesEveryRun) {
  FactStore store;
  read_all(store, kExamples + "car.rul");
  std::vector<AskedQuestion> questions;
  for (const TerminalNode& t : store.terminal_node)
    questions.push_back(AskedQuestion{t.text.str(), Answer::yes, 1.0});
  const AnswersFile none;
  SensitivitySettings one;
  one.threads = 1;
  const auto serial = sensitivity_runs(store, questions, {}, none, one);
  SensitivitySettings many;
  many.threads = 8;
  many.progress = [](std::size_t, std::size_t) {};
  test::NoNewThreads no_threads;
  const auto alone = sensitivity_runs(store, questions, {}, none, many);
  ASSERT_EQ(alone.size(), serial.size());
  for (std::size_t i = 0; i < serial.size(); ++i) EXPECT_EQ(alone[i].results, serial[i].results);
}

}  // namespace
}  // namespace vur::cli
