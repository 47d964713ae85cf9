// Every request the API refuses, with its status and message, and that a refused request changes
// nothing.
#include <gtest/gtest.h>

#include "server/server_fixture.h"

namespace vur::test {
namespace {

// Sends requests that the API must refuse and checks the status, the message and that nothing was
// altered. A table of bad requests runs against one open consultation, whose whole state is
// compared before, after, and again once the server has been reopened. The other tests cover the
// edges: a variable's value that is no number yet is accepted, the cap on open consultations, how
// a finished one yields its place, and the shape of generated ids.
struct BadRequest {
  const char* method;
  const char* path;  // ID stands for an open consultation of car.rul at its first question
  const char* body;
  int status;
  const char* message;  // a part of it
};

// For the answer and how requests, 400 marks a body that is wrong in any state, and 409 a
// well-formed one that does not fit the present state. Thus step 1 while step 0 is open, a value
// at a question about a condition, and HOW before the results give 409, while a step of 0.5 gives
// 400. The rows with ID share one consultation, so a row wrongly accepted would advance it and
// upset the rows after it.
const BadRequest kBadRequests[] = {
    {"POST", "/api/consultations", "{", 400, "не является документом JSON"},
    {"POST", "/api/consultations", "[1]", 400, "ожидается объект"},
    {"POST", "/api/consultations", "{\"rule_set\": 7}", 400, "должен быть строкой"},
    {"POST", "/api/consultations", "{\"rule_set\": \"car.rul\", \"x\": 1}", 400, "неизвестный член «x»"},
    {"POST", "/api/consultations", "{\"rule_set\": \"../etc/passwd\"}", 404, "нет набора правил"},
    {"POST", "/api/consultations", "{}", 400, "нет члена «rule_set»"},
    {"POST", "/api/consultations/ID/answer", "{\"answer\": \"да\"}", 400, "нет члена «step»"},
    {"POST", "/api/consultations/ID/answer", "{\"step\": 0}", 400, "ровно один"},
    {"POST", "/api/consultations/ID/answer", "{\"step\": 0, \"answer\": \"да\", \"why\": true}", 400,
     "ровно один"},
    {"POST", "/api/consultations/ID/answer", "{\"step\": -1, \"answer\": \"да\"}", 400, "«step»"},
    {"POST", "/api/consultations/ID/answer", "{\"step\": 0.5, \"answer\": \"да\"}", 400, "«step»"},
    {"POST", "/api/consultations/ID/answer", "{\"step\": 1, \"answer\": \"да\"}", 409, "уже не открыт"},
    {"POST", "/api/consultations/ID/answer", "{\"step\": 0, \"answer\": \"0,5\"}", 400,
     "Неверно задан коэффициент"},
    {"POST", "/api/consultations/ID/answer", "{\"step\": 0, \"answer\": \"NaN\"}", 400,
     "Неверно задан коэффициент"},
    {"POST", "/api/consultations/ID/answer", "{\"step\": 0, \"answer\": \"\"}", 400,
     "Неверно задан коэффициент"},
    {"POST", "/api/consultations/ID/answer", "{\"step\": 0, \"answer\": \"1.0001\"}", 400,
     "Заданный коэффициент не входит\nв допустимые границы интервала"},
    {"POST", "/api/consultations/ID/answer", "{\"step\": 0, \"answer\": -1.5}", 400,
     "Заданный коэффициент не входит"},
    {"POST", "/api/consultations/ID/answer", "{\"step\": 0, \"answer\": 1e400}", 400, ""},
    {"POST", "/api/consultations/ID/answer", "{\"step\": 0, \"answer\": \"1e400\"}", 400,
     "слишком велико"},
    {"POST", "/api/consultations/ID/answer", "{\"step\": 0, \"answer\": true}", 400, "«answer»"},
    {"POST", "/api/consultations/ID/answer", "{\"step\": 0, \"answer\": [\"да\"]}", 400, "«answer»"},
    {"POST", "/api/consultations/ID/answer", "{\"step\": 0, \"why\": false}", 400, "«why»"},
    {"POST", "/api/consultations/ID/answer", "{\"step\": 0, \"value\": 3}", 409, "вопрос об условии"},
    {"POST", "/api/consultations/ID/answer", "{\"step\": 0, \"next\": true}", 409, "вопрос об условии"},
    {"POST", "/api/consultations/ID/how", "{\"how\": \"стартер крутит\"}", 409, "после результатов"},
    {"POST", "/api/consultations/ID/how", "{\"how\": 1}", 400, "должен быть строкой"},
    {"GET", "/api/consultations/0123456789abcdef0123456789abcdef", "", 404, "нет такой консультации"},
    {"GET", "/api/consultations/../../etc/passwd", "", 404, ""},
    {"GET", "/api/consultations/x", "", 404, "нет такой консультации"},
    {"POST", "/api/consultations/0123456789abcdef0123456789abcdef/answer",
     "{\"step\": 0, \"answer\": \"да\"}", 404, "нет такой консультации"},
    {"PUT", "/api/consultations/ID", "", 405, "метод"},
    {"POST", "/api/rule-sets", "", 405, "метод"},
    {"POST", "/", "", 405, "метод"},
    {"GET", "/api/nothing", "", 404, "нет такой страницы"},
    {"GET", "/index.html/../../etc/passwd", "", 404, ""},
};

TEST(ApiErrors, EachBadRequestGetsItsStatusAndChangesNothing) {
  ServerFixture server;
  const std::string id = server.start("car.rul");
  const Json before = server.state(id).body;
  for (const BadRequest& bad : kBadRequests) {
    std::string path = bad.path;
    if (auto at = path.find("ID"); at != std::string::npos) path.replace(at, 2, id);
    const Reply reply = server.call(bad.method, path, bad.body);
    SCOPED_TRACE(std::string(bad.method) + " " + bad.path + " " + bad.body);
    EXPECT_EQ(reply.status, bad.status) << reply.text;
    // ASSERT, because the lookups by key below need a JSON object; the raw reply is printed if it
    // is something else.
    ASSERT_TRUE(reply.body.is_object()) << reply.text;
    EXPECT_EQ(reply.body["type"], "error");
    EXPECT_NE(reply.body["message"].get<std::string>().find(bad.message), std::string::npos)
        << reply.body["message"];
  }
  EXPECT_EQ(server.state(id).body, before);
  // Reopening brings the state back from the store, so a refused request that had been saved would
  // show here even if the state in memory was unchanged.
  server.reopen();
  EXPECT_EQ(server.state(id).body, before);
}

// A variable's value that is no number is an answer too: the formula then gives no value.
TEST(ApiErrors, VariableValueThatIsNoNumberIsTaken) {
  ServerFixture server;
  const std::string id = server.start("loan.rul");
  // The refused text leaves the question open, so 1e308, which still fits in a double (limit about
  // 1.8e308), answers the same first variable, and 12,5 goes to the second.
  EXPECT_EQ(server.give(id, {{"value", "1e999"}}).status, 400);
  EXPECT_EQ(server.give(id, {{"value", 1e308}}).status, 200);
  const Reply reply = server.give(id, {{"value", "12,5"}});
  EXPECT_EQ(reply.status, 200);
  // Text that does not parse as a number is recorded as null. The table above refuses the same
  // comma form as an answer to a question, where a certainty is required.
  EXPECT_EQ(reply.body["variables"][1], Json({{"name", "залог"}, {"value", nullptr}}));
  // The formula gave no value, so no choice follows it: the next question is asked.
  EXPECT_EQ(reply.body["need"]["node"], "были просрочки");
}

TEST(ApiErrors, TooManyOpenConsultations) {
  server::ServiceLimits limits;
  limits.max_open = 2;
  ServerFixture server(limits);
  server.start("car.rul");
  server.start("car.rul");
  // Both places are held by consultations still waiting for input, and those are not let go to
  // make room, so the third start is refused.
  const Reply refused = server.post("/api/consultations", {{"rule_set", "car.rul"}});
  EXPECT_EQ(refused.status, 503);
  EXPECT_NE(refused.body["message"].get<std::string>().find("слишком много"), std::string::npos);
}

// A finished consultation makes room: it can be brought back from the store when it is asked for.
TEST(ApiErrors, FinishedConsultationsMakeRoom) {
  server::ServiceLimits limits;
  limits.max_open = 1;
  ServerFixture server(limits);
  const std::string id = server.start("hostile.rul");
  server.give(id, {{"answer", "да"}});
  server.give(id, {{"answer", "нет"}});
  const std::string next = server.start("car.rul");
  EXPECT_FALSE(next.empty());
  // Now the only place is held by an open consultation, so there is nothing to let go until the
  // DELETE below ends it.
  EXPECT_EQ(server.post("/api/consultations", {{"rule_set", "car.rul"}}).status, 503);
  server.call("DELETE", "/api/consultations/" + next);
  // Yes to the first premise and no to the negated second both count as 1, so the AND rule gives
  // its 0.8, which the rule above it reduces to 0.72.
  EXPECT_EQ(server.state(id).body["results"][0]["text"], "0.72");
}

TEST(ApiErrors, IdsAreRandomAndLong) {
  ServerFixture server;
  const std::string a = server.start("car.rul");
  const std::string b = server.start("car.rul");
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  // looks_like_id has to accept what the server generates, so a change to the form of the ids must
  // be made in both.
  EXPECT_TRUE(server::looks_like_id(a));
}

}  // namespace
}  // namespace vur::test
