// The SQLite store: inputs in sequence only, everything there after the file is opened again,
// and the answers files written from it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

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
    store.append_input("id1", {1, InputKind::answer, "узел", "certainty", 0.5, 2}, std::nullopt);
    store.append_input("id1", {2, InputKind::value, "x", "value", std::nullopt, 3}, std::nullopt);
    EXPECT_THROW(store.append_input("id1", {2, InputKind::value, "y", "value", 1, 4}, std::nullopt),
                 server::StoreError);
    EXPECT_THROW(store.append_input("id1", {4, InputKind::value, "y", "value", 1, 4}, std::nullopt),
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

// The last seq stored for the consultation, read through a connection of its own: what another
// process would find in the file.
int stored_seq(const std::string& path, const std::string& id) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(
      db,
      "SELECT COALESCE(MAX(seq), 0) FROM inputs JOIN consultations ON number = consultation_number "
      "WHERE id = ?",
      -1, &select, nullptr);
  sqlite3_bind_text(select, 1, id.c_str(), -1, SQLITE_TRANSIENT);
  const int seq = sqlite3_step(select) == SQLITE_ROW ? sqlite3_column_int(select, 0) : -1;
  sqlite3_finalize(select);
  sqlite3_close(db);
  return seq;
}

// Many writers at once: each input is in the file the moment its call returns, inputs that
// arrive together share transactions, and one refused input leaves the others of its
// transaction stored. The end given with an input is stored with it.
TEST(SqliteStore, GroupCommitStoresWhatItAcknowledges) {
  TempDir dir;
  const std::string path = (dir.path() / "c.sqlite").string();
  server::SqliteStore store(path);
  constexpr int kWriters = 16;
  constexpr int kInputs = 40;
  for (int w = 0; w < kWriters; ++w)
    store.create({"c" + std::to_string(w), "a.rul", "h", "open", 1, 1, "", {}});
  std::vector<std::string> failures(kWriters);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      const std::string id = "c" + std::to_string(w);
      for (int seq = 1; seq <= kInputs; ++seq) {
        // A repeated seq now and then: refused, and nothing of it kept.
        if (seq % 7 == 0) {
          try {
            store.append_input(id, {seq - 1, InputKind::answer, "n", "no", std::nullopt, 2},
                               std::nullopt);
            failures[w] = "a repeated seq was taken";
          } catch (const server::StoreError&) {
          }
        }
        std::optional<server::StoredEnd> end;
        if (seq == kInputs) end = server::StoredEnd{"finished", "[" + std::to_string(w) + "]"};
        store.append_input(id, {seq, InputKind::answer, "n", "yes", std::nullopt, 3.0 + seq}, end);
        if (const int stored = stored_seq(path, id); stored != seq && failures[w].empty())
          failures[w] =
              "acknowledged " + std::to_string(seq) + ", stored " + std::to_string(stored);
      }
    });
  for (auto& t : writers) t.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
  const std::size_t writes = kWriters * (1 + kInputs + kInputs / 7);
  EXPECT_LT(store.transactions(), writes);
  const auto finished = store.with_status("finished");
  ASSERT_EQ(finished.size(), static_cast<std::size_t>(kWriters));
  for (int w = 0; w < kWriters; ++w) {
    auto c = store.find("c" + std::to_string(w));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->status, "finished");
    EXPECT_EQ(c->results, "[" + std::to_string(w) + "]");
    EXPECT_EQ(c->updated, 3.0 + kInputs);
    ASSERT_EQ(c->inputs.size(), static_cast<std::size_t>(kInputs));
    for (int seq = 1; seq <= kInputs; ++seq) EXPECT_EQ(c->inputs[seq - 1].answer, "yes");
  }
}

// How many times the WAL has started again from its beginning: the checkpoint sequence number
// of its header (bytes 12-15, big-endian).
std::uint32_t wal_restarts(const std::string& database) {
  std::ifstream wal(database + "-wal", std::ios::binary);
  unsigned char header[16] = {};
  wal.read(reinterpret_cast<char*>(header), sizeof header);
  return std::uint32_t{header[12]} << 24 | std::uint32_t{header[13]} << 16 |
         std::uint32_t{header[14]} << 8 | header[15];
}

// The WAL is copied back into the database by the store's own thread while the writes go on, so
// that it starts again from its beginning long before the writer would have to copy it back
// itself (at 8000 pages): a few thousand single commits, a page or more each, then a write now
// and then until one finds the copy complete.
TEST(SqliteStore, CopiesTheWalBackWhileWritesGoOn) {
  TempDir dir;
  const std::string path = (dir.path() / "c.sqlite").string();
  server::SqliteStore store(path);
  store.create({"c", "a.rul", "h", "open", 1, 1, "", {}});
  int seq = 0;
  while (seq < 1500)
    store.append_input("c", {++seq, InputKind::answer, "n", "yes", std::nullopt, 2}, std::nullopt);
  for (int tries = 0; tries < 200 && wal_restarts(path) == 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    store.append_input("c", {++seq, InputKind::answer, "n", "yes", std::nullopt, 2}, std::nullopt);
  }
  EXPECT_GT(wal_restarts(path), 0u);
}

// Under writes that never pause, a checkpoint is finished between two transactions, so the WAL
// starts again long before the writer would have to copy it back itself at 8000 pages (the WAL
// file keeps the length of its longest run).
TEST(SqliteStore, WalStartsAgainWhileWritesNeverPause) {
  TempDir dir;
  const std::string path = (dir.path() / "c.sqlite").string();
  server::SqliteStore store(path);
  store.create({"c", "a.rul", "h", "open", 1, 1, "", {}});
  for (int seq = 1; seq <= 12000; ++seq)
    store.append_input("c", {seq, InputKind::answer, "n", "yes", std::nullopt, 2}, std::nullopt);
  EXPECT_GT(wal_restarts(path), 0u);
  constexpr std::uintmax_t kFrameBytes = 24 + 4096;
  EXPECT_LT(std::filesystem::file_size(path + "-wal") / kFrameBytes, 4000u);
}

// The store of the fuzz target: no file, every read through the writer.
TEST(SqliteStore, InMemory) {
  server::SqliteStore store(":memory:");
  store.create({"id1", "a.rul", "h1", "open", 1, 1, "", {}});
  store.append_input("id1", {1, InputKind::answer, "n", "no", std::nullopt, 2},
                     server::StoredEnd{"stopped", "why"});
  auto c = store.find("id1");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->status, "stopped");
  EXPECT_EQ(c->results, "why");
  EXPECT_EQ(c->inputs.size(), 1u);
  EXPECT_EQ(store.with_status("stopped").size(), 1u);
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
  for (const Json& input : {Json{{"value", 50}}, Json{{"value", "abc"}}, Json{{"why", true}},
                            Json{{"answer", "-0.5"}}, Json{{"value", 30}}, Json{{"value", 100}},
                            Json{{"next", true}}, Json{{"answer", "да"}}, Json{{"next", true}}})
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
