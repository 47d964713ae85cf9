// The file's layout: a file written before the consultations were numbered is brought over on
// open with everything in it, a file that cannot be brought over is left as it was, and a file
// of a layout this version does not know is refused.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "server/sqlite_store.h"
#include "support/files.h"

namespace vur::test {
namespace {

using server::InputKind;

// Runs `sql` on the file through a connection of its own; gives the first column of the last row
// it returned (0 when none), or -1 when the statements failed.
long long run_sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  long long last = 0;
  const auto keep = [](void* out, int columns, char** values, char**) {
    if (columns > 0 && values[0]) *static_cast<long long*>(out) = std::stoll(values[0]);
    return 0;
  };
  const int rc = sqlite3_exec(db, sql.c_str(), keep, &last, nullptr);
  sqlite3_close(db);
  return rc == SQLITE_OK ? last : -1;
}

// The tables of files written before the layout was numbered; the inputs in the form of the
// first files (with a rowid) and of the later ones (without).
const char* kLayout0 = R"sql(
CREATE TABLE rule_versions(hash TEXT PRIMARY KEY, name TEXT NOT NULL, text BLOB NOT NULL);
CREATE TABLE consultations(
  id TEXT PRIMARY KEY, rule_set TEXT NOT NULL, hash TEXT NOT NULL, status TEXT NOT NULL,
  created REAL NOT NULL, updated REAL NOT NULL, results TEXT NOT NULL DEFAULT '');
CREATE INDEX consultations_by_status ON consultations(status);
)sql";
const char* kLayout0Inputs[] = {
    "CREATE TABLE inputs(consultation TEXT NOT NULL, seq INTEGER NOT NULL, kind TEXT NOT NULL, "
    "key TEXT NOT NULL, answer TEXT NOT NULL, value REAL, time REAL NOT NULL, "
    "PRIMARY KEY(consultation, seq))",
    "CREATE TABLE inputs(consultation TEXT NOT NULL, seq INTEGER NOT NULL, kind TEXT NOT NULL, "
    "key TEXT NOT NULL, answer TEXT NOT NULL, value REAL, time REAL NOT NULL, "
    "PRIMARY KEY(consultation, seq)) WITHOUT ROWID"};

// Two consultations, the one with the greater id started first, and the inputs of both.
const char* kLayout0Rows = R"sql(
INSERT INTO rule_versions VALUES('h1', 'loan.rul', 'rules');
INSERT INTO consultations VALUES('bbbb', 'loan.rul', 'h1', 'open', 10, 10, '');
INSERT INTO consultations VALUES('aaaa', 'loan.rul', 'h1', 'finished', 20, 25, '[1]');
INSERT INTO inputs VALUES('bbbb', 1, 'value', 'кредит', 'value', 50, 11);
INSERT INTO inputs VALUES('bbbb', 2, 'answer', 'узел', 'certainty', -0.5, 12);
INSERT INTO inputs VALUES('aaaa', 1, 'answer', 'узел', 'yes', NULL, 21);
)sql";

TEST(SqliteStoreLayout, FileOfTheFormerLayoutIsBroughtOverWhole) {
  for (const char* inputs : kLayout0Inputs) {
    SCOPED_TRACE(inputs);
    TempDir dir;
    const std::string path = (dir.path() / "c.sqlite").string();
    ASSERT_EQ(run_sql(path, std::string(kLayout0) + inputs + ";" + kLayout0Rows), 0);
    {
      server::SqliteStore store(path);
      EXPECT_EQ(store.rule_version("h1"), "rules");
      auto open = store.find("bbbb");
      ASSERT_TRUE(open);
      EXPECT_EQ(open->status, "open");
      EXPECT_EQ(open->updated, 12);
      ASSERT_EQ(open->inputs.size(), 2u);
      EXPECT_EQ(open->inputs[0].key, "кредит");
      EXPECT_EQ(open->inputs[0].value, 50);
      EXPECT_EQ(open->inputs[1].answer, "certainty");
      EXPECT_EQ(open->inputs[1].value, -0.5);
      auto finished = store.find("aaaa");
      ASSERT_TRUE(finished);
      EXPECT_EQ(finished->results, "[1]");
      ASSERT_EQ(finished->inputs.size(), 1u);
      EXPECT_FALSE(finished->inputs[0].value);
      ASSERT_EQ(store.with_status("open").size(), 1u);
      // The consultation goes on where it was: the next input taken, a repeated one refused.
      EXPECT_THROW(
          store.append_input("bbbb", {2, InputKind::answer, "n", "no", std::nullopt, 13}, {}),
          server::StoreError);
      store.append_input("bbbb", {3, InputKind::answer, "n", "no", std::nullopt, 13}, {});
      store.create({"cccc", "loan.rul", "h1", "open", 30, 30, "", {}});
    }
    // Numbered in the order they started; opened again, nothing is brought over twice.
    server::SqliteStore store(path);
    EXPECT_EQ(store.find("bbbb")->inputs.size(), 3u);
    EXPECT_EQ(run_sql(path,
                      "SELECT group_concat(id, ' ') = 'bbbb aaaa cccc' FROM "
                      "(SELECT id FROM consultations ORDER BY number)"),
              1);
    EXPECT_EQ(run_sql(path, "SELECT COUNT(*) FROM sqlite_schema WHERE name LIKE 'layout0%'"), 0);
    // A binary of the former layout fails on its first statement instead of writing inputs
    // under ids that this layout would never read.
    EXPECT_EQ(run_sql(path,
                      "INSERT INTO inputs(consultation, seq, kind, key, answer, value, time) "
                      "VALUES('bbbb', 4, 'answer', 'n', 'no', NULL, 14)"),
              -1);
  }
}

TEST(SqliteStoreLayout, FileThatCannotBeBroughtOverIsLeftAsItWas) {
  TempDir dir;
  const std::string path = (dir.path() / "c.sqlite").string();
  // Inputs without their time: the copy fails half-way through.
  ASSERT_EQ(
      run_sql(path, std::string(kLayout0) +
                        "CREATE TABLE inputs(consultation TEXT, seq INTEGER, kind TEXT, "
                        "key TEXT, answer TEXT, value REAL);"
                        "INSERT INTO consultations VALUES('bbbb', 'a', 'h', 'open', 1, 1, '');"
                        "INSERT INTO inputs VALUES('bbbb', 1, 'answer', 'n', 'yes', NULL);"),
      0);
  EXPECT_THROW(server::SqliteStore{path}, server::StoreError);
  EXPECT_EQ(run_sql(path, "PRAGMA user_version"), 0);
  EXPECT_EQ(run_sql(path, "SELECT COUNT(*) FROM consultations WHERE id = 'bbbb'"), 1);
  EXPECT_EQ(run_sql(path, "SELECT COUNT(*) FROM inputs WHERE consultation = 'bbbb'"), 1);
  EXPECT_EQ(run_sql(path, "SELECT COUNT(*) FROM sqlite_schema WHERE name LIKE 'layout0%'"), 0);
}

TEST(SqliteStoreLayout, LaterLayoutIsRefused) {
  TempDir dir;
  const std::string path = (dir.path() / "c.sqlite").string();
  ASSERT_EQ(run_sql(path, "CREATE TABLE future(x); PRAGMA user_version = 99"), 0);
  EXPECT_THROW(server::SqliteStore{path}, server::StoreError);
  EXPECT_EQ(run_sql(path, "SELECT COUNT(*) FROM sqlite_schema"), 1);
}

}  // namespace
}  // namespace vur::test
