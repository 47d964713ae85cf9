// The SQLite store: inputs in sequence only, everything there after the file is opened again,
// and the answers files written from it.
#include <gtest/gtest.h>

#include <fstream>

#include "server/case_export.h"
#include "server/server_fixture.h"
#include "server/sqlite_store.h"

namespace vur::test {
namespace {

using server::InputKind;
using server::StoredInput;

TEST(SqliteStore, KeepsInputsInSequenceAcrossReopening) {
  TempDir dir;
  const std::string path = (dir.path() / "c.sqlite").string();
  {
    server::SqliteStore store(path);
    store.save_rule_version("h1", "a.rul", std::string("rules\0\xA0", 7));
    store.save_rule_version("h1", "other.rul", "ignored");
    store.create({"id1", "a.rul", "h1", "open", 1, 1, "", {}});
    store.append_input("id1", {1, InputKind::answer, "узел", "certainty", 0.5, 2});
    store.append_input("id1", {2, InputKind::value, "x", "value", std::nullopt, 3});
    EXPECT_THROW(store.append_input("id1", {2, InputKind::value, "y", "value", 1, 4}),
                 server::StoreError);
    EXPECT_THROW(store.append_input("id1", {4, InputKind::value, "y", "value", 1, 4}),
                 server::StoreError);
  }
  server::SqliteStore store(path);
  EXPECT_EQ(store.rule_version("h1"), std::string("rules\0\xA0", 7));
  auto c = store.find("id1");
  ASSERT_TRUE(c);
  ASSERT_EQ(c->inputs.size(), 2u);
  EXPECT_EQ(c->inputs[0].key, "узел");
  EXPECT_EQ(c->inputs[0].value, 0.5);
  EXPECT_FALSE(c->inputs[1].value);
  EXPECT_EQ(c->updated, 3);
  store.set_status("id1", "finished", "[]", 5);
  EXPECT_EQ(store.with_status("finished").size(), 1u);
  EXPECT_TRUE(store.with_status("open").empty());
  EXPECT_FALSE(store.find("nothing"));
}

TEST(SqliteStore, RefusesAFileThatIsNoDatabase) {
  TempDir dir;
  dir.write("bad.sqlite", std::string(4096, 'x'));
  EXPECT_THROW(server::SqliteStore((dir.path() / "bad.sqlite").string()), server::StoreError);
}

// Each final answer and each number, in order; WHY and values that were no number left out.
TEST(CaseExport, FinishedConsultationsAsAnswersFiles) {
  ServerFixture server;
  const std::string id = server.start("loan.rul");
  for (const Json& input :
       {Json{{"value", 50}}, Json{{"value", "abc"}}, Json{{"why", true}}, Json{{"answer", "-0.5"}}, Json{{"value", 30}}, Json{{"value", 100}}, Json{{"next", true}},
        Json{{"answer", "да"}}, Json{{"next", true}}})
    ASSERT_EQ(server.give(id, input).status, 200);
  server.start("car.rul");  // open: not written
  TempDir out;
  EXPECT_EQ(server::export_cases(*server.store, out.path() / "cases"), 1u);
  const std::string text = out.read("cases/" + id + ".answers");
  EXPECT_EQ(text.substr(text.find('\n') + 1),
            "кредит = 50\nбыли просрочки = -0.5\nплатеж = 30\nдоход = 100\n"
            "постоянная работа = да\n");
}

}  // namespace
}  // namespace vur::test
