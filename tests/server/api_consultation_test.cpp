// Whole consultations through the API: questions, WHY, values, results, HOW, and what survives a
// restart.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "server/server_fixture.h"

namespace vur::test {
namespace {

std::vector<std::string> need_trail(ServerFixture& server, const std::string& id,
                                    const std::vector<Json>& inputs) {
  std::vector<std::string> trail;
  for (const Json& input : inputs) {
    const Reply reply = server.give(id, input);
    EXPECT_EQ(reply.status, 200) << input.dump() << " " << reply.text;
    const Json& need = reply.body["need"];
    trail.push_back(need.is_null() ? reply.body["status"].get<std::string>()
                                   : need["type"].get<std::string>() + " " +
                                         need.value("node", need.value("name", "")));
  }
  return trail;
}

// loan.rul with the answers of the command line's fixture: every need in order, then the
// results and both forms of HOW.
TEST(ApiConsultation, LoanFromFirstQuestionToHow) {
  ServerFixture server;
  const std::string id = server.start("loan.rul");
  Reply first = server.state(id);
  EXPECT_EQ(first.body["need"]["type"], "variable");
  EXPECT_EQ(first.body["need"]["name"], "кредит");
  EXPECT_EQ(first.body["need"]["notices"], Json::parse(R"json([{"type":"formula_questions",
      "text":"Требуется задавать вопросы для оценки формулы"}])json"));

  const std::vector<std::string> trail = need_trail(server, id,
                                                    {{{"value", 50}},
                                                     {{"value", "100"}},
                                                     {{"next", true}},
                                                     {{"answer", "нет"}},
                                                     {{"value", " 30 "}},
                                                     {{"value", 100}},
                                                     {{"next", true}},
                                                     {{"answer", "да"}},
                                                     {{"next", true}}});
  EXPECT_EQ(trail,
            (std::vector<std::string>{
                "variable залог", "formula_done залог достаточен", "question были просрочки",
                "variable платеж", "variable доход", "formula_done доход достаточен",
                "question постоянная работа", "formula_done отказать в кредите", "finished"}));

  const Reply done = server.state(id);
  EXPECT_EQ(done.body["results"], Json::parse(R"json([
      {"hypothesis": "выдать кредит", "certainty": 0.952, "text": "0.952"},
      {"hypothesis": "отказать в кредите", "certainty": 0.0, "text": "0"}])json"));
  EXPECT_EQ(done.body["questions"], Json::parse(R"json([
      {"node": "были просрочки", "answer": "no", "certainty": -1.0},
      {"node": "постоянная работа", "answer": "yes", "certainty": 1.0}])json"));
  EXPECT_EQ(done.body["variables"].size(), 4u);
  EXPECT_EQ(
      done.body["how_nodes"],
      Json::parse(
          R"json(["отказать в кредите", "выдать кредит", "залог достаточен", "доход достаточен"])json"));

  const Reply derived =
      server.post("/api/consultations/" + id + "/how", {{"how", "выдать кредит"}});
  EXPECT_EQ(derived.body["heading"], "ПРАВИЛА, ПОДДЕРЖИВАЮЩИЕ ЭТО ЗАКЛЮЧЕНИЕ:");
  ASSERT_EQ(derived.body["applications"].size(), 3u);
  EXPECT_EQ(derived.body["applications"][1], Json::parse(R"json([
      " ВЫВЕДЕНО: выдать кредит", " ИСПОЛЬЗОВАЛАСЬ  простая импликация",
      " ПОСЫЛКОЙ 1 БЫЛО: NOT(были просрочки)", " ПОСЫЛКОЙ 2 БЫЛО: (empty)",
      "К.О. ПРИ ИСПОЛЬЗОВАНИИ ЭТОГО ПРАВИЛА РАВЕН: 0.6"])json"));
  EXPECT_EQ(derived.body["lines"].size(), 16u);
  EXPECT_EQ(derived.body["lines"][6], derived.body["applications"][1][0]);
  const Reply answered =
      server.post("/api/consultations/" + id + "/how", {{"how", "постоянная работа"}});
  EXPECT_TRUE(answered.body["heading"].is_null());
  EXPECT_EQ(answered.body["answered"], Json::parse(R"json([
      "ВЫ СКАЗАЛИ, ЧТО: ", " постоянная работа", "С КОЭФФИЦИЕНТОМ ОПРЕДЕЛЕННОСТИ: 1"])json"));
  const Reply nothing = server.post("/api/consultations/" + id + "/how", {{"how", "нет такого"}});
  EXPECT_EQ(nothing.status, 200);
  EXPECT_TRUE(nothing.body["applications"].empty() && nothing.body["answered"].empty());
}

// The second formula reuses both values; each reuse is told once.
TEST(ApiConsultation, ReusedValuesAreNoticed) {
  ServerFixture server;
  const std::string id = server.start("loan.rul");
  for (const Json& input :
       {Json{{"value", 50}}, Json{{"value", 100}}, Json{{"next", true}}, Json{{"answer", "нет"}},
        Json{{"value", 30}}, Json{{"value", 100}}, Json{{"next", true}}})
    server.give(id, input);
  const Reply last = server.give(id, {{"answer", "да"}});
  EXPECT_EQ(last.body["need"]["type"], "formula_done");
  const Json& notices = last.body["need"]["notices"];
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[0]["type"], "formula_questions");
  EXPECT_EQ(notices[1], Json::parse(R"json({"type":"reused_value","variable":"платеж",
      "text":"Использование ранее запрошенных значений для переменных в формуле."})json"));
  EXPECT_EQ(notices[2]["variable"], "доход");
}

// WHY at a question walks outwards one rule at a time, then has nothing more to say; the
// answer after it goes on as usual.
TEST(ApiConsultation, WhyLevelsAtAQuestion) {
  ServerFixture server;
  const std::string id = server.start("hostile.rul");
  EXPECT_EQ(server.state(id).body["need"]["node"], "<script>alert(1)</script>");
  Reply one = server.give(id, {{"why", true}});
  ASSERT_EQ(one.body["need"]["why"].size(), 1u);
  EXPECT_EQ(one.body["need"]["why"][0], Json::parse(R"json([
      "ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА:", "AND ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:",
      " промежуточный узел", "ПОСЫЛКА 1: <script>alert(1)</script>",
      "ЭТА ПОСЫЛКА ИСПОЛЬЗУЕТСЯ  как Вы еe видите.", "ПОСЫЛКА 2: второй \"узел\"",
      "ЭТА ПОСЫЛКА ИСПОЛЬЗУЕТСЯ  с отрицанием.", "КОЭФФИЦИЕНТ ОПРЕДЕЛЕННОСТИ ИМПЛИКАЦИИ РАВЕН 0.8"])json"));
  Reply two = server.give(id, {{"why", true}});
  ASSERT_EQ(two.body["need"]["why"].size(), 2u);
  EXPECT_EQ(two.body["need"]["why"][1][1], "ПРОСТОГО ТИПА, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:");
  EXPECT_FALSE(two.body["need"]["why_exhausted"]);
  Reply three = server.give(id, {{"why", true}});
  EXPECT_EQ(three.body["need"]["why"].size(), 2u);
  EXPECT_TRUE(three.body["need"]["why_exhausted"]);
  Reply next = server.give(id, {{"answer", 0.5}});
  EXPECT_EQ(next.body["need"]["node"], "второй \"узел\"");
  EXPECT_TRUE(next.body["need"]["why"].empty());
  Reply done = server.give(id, {{"answer", "-0.25"}});
  EXPECT_EQ(done.body["status"], "finished");
  // min(round(0.5), round(0.25)) = 0 for the AND rule
  EXPECT_EQ(done.body["results"][0]["text"], "0");
}

// A restart keeps every answer: the consultation goes on where it was, with the same WHY.
TEST(ApiConsultation, ResumesAfterRestart) {
  ServerFixture server;
  const std::string id = server.start("loan.rul");
  server.give(id, {{"value", 50}});
  server.give(id, {{"value", 100}});
  server.give(id, {{"why", true}});
  const Json before = server.state(id).body;
  server.reopen();
  const Json after = server.state(id).body;
  EXPECT_EQ(after, before);
  EXPECT_EQ(after["need"]["why"].size(), 1u);
  for (const Json& input :
       {Json{{"next", true}}, Json{{"answer", "нет"}}, Json{{"value", 30}}, Json{{"value", 100}},
        Json{{"next", true}}, Json{{"answer", "да"}}, Json{{"next", true}}})
    EXPECT_EQ(server.give(id, input).status, 200);
  server.reopen();
  EXPECT_EQ(server.state(id).body["results"][0]["certainty"], 0.952);
}

// Of many answers to one question sent at once exactly one is taken.
TEST(ApiConsultation, ConcurrentAnswersOneWins) {
  ServerFixture server;
  const std::string id = server.start("car.rul");
  const std::string path = "/api/consultations/" + id + "/answer";
  std::vector<int> statuses(16);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < statuses.size(); ++i)
    threads.emplace_back([&, i] {
      statuses[i] = server.post(path, {{"step", 0}, {"answer", i % 2 ? "да" : "нет"}}).status;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409), 15);
  EXPECT_EQ(server.state(id).body["step"], 1);
}

// Many requests at once over a small limit of consultations in memory: finished ones are let go
// to make room and brought back by several requests at the same moment, and the limit is neither
// passed nor worn down by the places those races take and give back.
TEST(ApiConsultation, RacesKeepTheLimitOfConsultationsInMemory) {
  server::ServiceLimits limits;
  limits.max_open = 4;
  ServerFixture server(limits);
  constexpr int kThreads = 8;
  constexpr int kRounds = 30;
  std::vector<std::string> ids(kThreads);
  std::atomic<int> unexpected{0};
  std::atomic<bool> over_limit{false};
  std::barrier sync(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Refused while every place is taken by one still open, for a moment; places that are
        // never given back would refuse it for good.
        server::ApiResponse started;
        for (int attempt = 0; attempt < 10'000; ++attempt) {
          started =
              server.api->handle({"POST", "/api/consultations", R"({"rule_set":"hostile.rul"})"});
          if (started.status != 503) break;
          std::this_thread::yield();
        }
        if (started.status != 201) ++unexpected;
        ids[t] = started.status == 201 ? Json::parse(started.body).value("id", "") : "";
        const std::string path = "/api/consultations/" + ids[t] + "/answer";
        for (const char* body : {R"({"step":0,"answer":"да"})", R"({"step":1,"answer":"нет"})"})
          if (server.api->handle({"POST", path, body}).status != 200) ++unexpected;
        if (server.service->open_count() > limits.max_open) over_limit = true;
        sync.arrive_and_wait();
        // Every one finished this round asked for by all threads at the same moment, in the same
        // order: most were let go, and several requests bring each back at once.
        for (int i = 0; i < kThreads; ++i) {
          const server::ApiResponse state =
              server.api->handle({"GET", "/api/consultations/" + ids[i], ""});
          if (state.status != 200 || Json::parse(state.body)["status"] != "finished") ++unexpected;
        }
        sync.arrive_and_wait();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(unexpected, 0);
  EXPECT_FALSE(over_limit);
  // All those held are over: each new one takes the place of one, and then no place is left.
  int started = 0;
  while (server.post("/api/consultations", {{"rule_set", "car.rul"}}).status == 201) ++started;
  EXPECT_EQ(started, 4);
}

TEST(ApiConsultation, CancelEndsIt) {
  ServerFixture server;
  const std::string id = server.start("car.rul");
  EXPECT_EQ(server.call("DELETE", "/api/consultations/" + id).body["status"], "cancelled");
  EXPECT_EQ(server.give(id, {{"answer", "да"}}).status, 409);
  server.reopen();
  EXPECT_EQ(server.state(id).body["status"], "cancelled");
}

// A rule file changed on disk serves new consultations; the open one keeps its version, also
// after a restart.
TEST(ApiConsultation, ChangedRuleFileServesNewConsultations) {
  ServerFixture server;
  const std::string old_id = server.start("hostile.rul");
  const std::string old_hash = server.state(old_id).body["hash"];
  std::string text = fixture_bytes("server/hostile.rul");
  text +=
      "hypotesis_node(\"new\")\r\nvur(\"s\",\"r\",\"new\",\"pos\",\"asked first\",\"empty\","
      "\"empty\",1)\r\nterminal_node(\"asked first\")\r\n";
  std::filesystem::remove(server.dir.path() / "hostile.rul");
  server.dir.write("hostile.rul", text);
  const std::string new_id = server.start("hostile.rul");
  EXPECT_NE(server.state(new_id).body["hash"], old_hash);
  server.reopen();
  EXPECT_EQ(server.state(old_id).body["hash"], old_hash);
  EXPECT_EQ(server.give(old_id, {{"answer", "да"}}).body["need"]["node"], "второй \"узел\"");
}

// A rule set that evaluates without end stops that consultation alone.
TEST(ApiConsultation, RunawayStopsOnlyItself) {
  server::ServiceLimits limits;
  limits.engine.rule_evaluations_per_step = 100'000;
  ServerFixture server(limits);
  server.dir.write("ladder.rul", fixture_bytes("e2e/ladder.rul"));
  server.catalog = std::make_unique<server::RuleCatalog>(std::vector<std::filesystem::path>{
      server.dir.path() / "ladder.rul", server.dir.path() / "car.rul"});
  server.service =
      std::make_unique<server::ConsultationService>(*server.catalog, *server.store, limits);
  server.api = std::make_unique<server::Api>(*server.service, std::nullopt);
  const std::string other = server.start("car.rul");
  const std::string id = server.start("ladder.rul");
  Json state = server.state(id).body;
  while (state["status"] == "open") state = server.give(id, {{"answer", "да"}}).body;
  EXPECT_EQ(state["status"], "stopped");
  EXPECT_NE(state["error"].get<std::string>().find("слишком много"), std::string::npos);
  EXPECT_EQ(server.give(other, {{"answer", "да"}}).status, 200);
}

TEST(ApiConsultation, IdleOnesAreAbandoned) {
  server::ServiceLimits limits;
  limits.idle_timeout = std::chrono::milliseconds(1);
  ServerFixture server(limits);
  const std::string id = server.start("car.rul");
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  server.service->expire_idle();
  EXPECT_EQ(server.service->open_count(), 0u);
  EXPECT_EQ(server.state(id).status, 410);
}

}  // namespace
}  // namespace vur::test
