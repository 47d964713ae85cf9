#include "server/sqlite_store.h"

#include <sqlite3.h>

namespace vur::server {

namespace {

const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS rule_versions(
  hash TEXT PRIMARY KEY, name TEXT NOT NULL, text BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS consultations(
  id TEXT PRIMARY KEY, rule_set TEXT NOT NULL, hash TEXT NOT NULL, status TEXT NOT NULL,
  created REAL NOT NULL, updated REAL NOT NULL, results TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS consultations_by_status ON consultations(status);
CREATE TABLE IF NOT EXISTS inputs(
  consultation TEXT NOT NULL, seq INTEGER NOT NULL, kind TEXT NOT NULL, key TEXT NOT NULL,
  answer TEXT NOT NULL, value REAL, time REAL NOT NULL,
  PRIMARY KEY(consultation, seq));
)sql";

const char* kind_name(InputKind kind) {
  switch (kind) {
    case InputKind::answer:
      return "answer";
    case InputKind::value:
      return "value";
    case InputKind::choice:
      break;
  }
  return "choice";
}

InputKind kind_from(const std::string& name) {
  if (name == "answer") return InputKind::answer;
  if (name == "value") return InputKind::value;
  return InputKind::choice;
}

}  // namespace

// One prepared statement, finalised when it goes out of scope.
class SqliteStore::Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
      throw StoreError(sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int i, const std::string& text) {
    check(sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& bind_blob(int i, const std::string& bytes) {
    check(sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  Statement& bind(int i, double value) {
    check(sqlite3_bind_double(stmt_, i, value));
    return *this;
  }
  Statement& bind(int i, std::optional<double> value) {
    check(value ? sqlite3_bind_double(stmt_, i, *value) : sqlite3_bind_null(stmt_, i));
    return *this;
  }
  Statement& bind(int i, int value) {
    check(sqlite3_bind_int(stmt_, i, value));
    return *this;
  }
  // True while there is a row.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw StoreError(sqlite3_errmsg(db_));
  }
  std::string text(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return bytes ? std::string(bytes, sqlite3_column_bytes(stmt_, column)) : std::string();
  }
  double real(int column) const { return sqlite3_column_double(stmt_, column); }
  int integer(int column) const { return sqlite3_column_int(stmt_, column); }
  bool null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

 private:
  void check(int rc) const {
    if (rc != SQLITE_OK) throw StoreError(sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

SqliteStore::SqliteStore(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    std::string error = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw StoreError(path + ": " + error);
  }
  try {
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode=WAL");
    // In WAL mode a commit is in the file once it returns, whatever happens to this process
    // afterwards; only a crash of the machine itself could lose the newest commits.
    exec("PRAGMA synchronous=NORMAL");
    exec(kSchema);
  } catch (...) {
    sqlite3_close(db_);
    throw;
  }
}

SqliteStore::~SqliteStore() { sqlite3_close(db_); }

void SqliteStore::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string text = error ? error : "sqlite error";
    sqlite3_free(error);
    throw StoreError(text);
  }
}

void SqliteStore::save_rule_version(const std::string& hash, const std::string& name,
                                    const std::string& cp866_text) {
  std::lock_guard lock(mutex_);
  Statement(db_, "INSERT OR IGNORE INTO rule_versions(hash, name, text) VALUES(?, ?, ?)")
      .bind(1, hash)
      .bind(2, name)
      .bind_blob(3, cp866_text)
      .step();
}

std::optional<std::string> SqliteStore::rule_version(const std::string& hash) {
  std::lock_guard lock(mutex_);
  Statement select(db_, "SELECT text FROM rule_versions WHERE hash = ?");
  select.bind(1, hash);
  if (!select.step()) return std::nullopt;
  return select.text(0);
}

void SqliteStore::create(const StoredConsultation& c) {
  std::lock_guard lock(mutex_);
  Statement(db_,
            "INSERT INTO consultations(id, rule_set, hash, status, created, updated, results) "
            "VALUES(?, ?, ?, ?, ?, ?, ?)")
      .bind(1, c.id)
      .bind(2, c.rule_set)
      .bind(3, c.hash)
      .bind(4, c.status)
      .bind(5, c.created)
      .bind(6, c.updated)
      .bind(7, c.results)
      .step();
}

void SqliteStore::append_input(const std::string& id, const StoredInput& input) {
  std::lock_guard lock(mutex_);
  exec("BEGIN IMMEDIATE");
  try {
    Statement last(db_, "SELECT COALESCE(MAX(seq), 0) FROM inputs WHERE consultation = ?");
    last.bind(1, id);
    last.step();
    if (last.integer(0) + 1 != input.seq) throw StoreError("input out of sequence");
    Statement(db_,
              "INSERT INTO inputs(consultation, seq, kind, key, answer, value, time) "
              "VALUES(?, ?, ?, ?, ?, ?, ?)")
        .bind(1, id)
        .bind(2, input.seq)
        .bind(3, std::string(kind_name(input.kind)))
        .bind(4, input.key)
        .bind(5, input.answer)
        .bind(6, input.value)
        .bind(7, input.time)
        .step();
    Statement(db_, "UPDATE consultations SET updated = ? WHERE id = ?")
        .bind(1, input.time)
        .bind(2, id)
        .step();
    exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void SqliteStore::set_status(const std::string& id, const std::string& status,
                             const std::string& results, double time) {
  std::lock_guard lock(mutex_);
  Statement(db_, "UPDATE consultations SET status = ?, results = ?, updated = ? WHERE id = ?")
      .bind(1, status)
      .bind(2, results)
      .bind(3, time)
      .bind(4, id)
      .step();
}

std::optional<StoredConsultation> SqliteStore::find(const std::string& id) {
  std::lock_guard lock(mutex_);
  Statement select(db_,
                   "SELECT rule_set, hash, status, created, updated, results FROM consultations "
                   "WHERE id = ?");
  select.bind(1, id);
  if (!select.step()) return std::nullopt;
  StoredConsultation c{id,        select.text(0), select.text(1), select.text(2),
                       select.real(3), select.real(4), select.text(5), {}};
  Statement inputs(db_,
                   "SELECT seq, kind, key, answer, value, time FROM inputs WHERE consultation = ? "
                   "ORDER BY seq");
  inputs.bind(1, id);
  while (inputs.step()) {
    StoredInput input{inputs.integer(0), kind_from(inputs.text(1)), inputs.text(2),
                      inputs.text(3),    std::nullopt,              inputs.real(5)};
    if (!inputs.null(4)) input.value = inputs.real(4);
    c.inputs.push_back(std::move(input));
  }
  return c;
}

std::vector<StoredConsultation> SqliteStore::with_status(const std::string& status) {
  std::lock_guard lock(mutex_);
  Statement select(db_,
                   "SELECT id, rule_set, hash, created, updated, results FROM consultations "
                   "WHERE status = ? ORDER BY created, id");
  select.bind(1, status);
  std::vector<StoredConsultation> out;
  while (select.step())
    out.push_back({select.text(0), select.text(1), select.text(2), status, select.real(3),
                   select.real(4), select.text(5), {}});
  return out;
}

}  // namespace vur::server
