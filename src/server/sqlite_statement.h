// One prepared SQLite statement, bound and stepped again and again, finalised with this object.
// Errors are thrown as StoreError with SQLite's message.
//
// Thread safety: none; a statement is used by the thread that owns its connection.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

#include "server/consultation_store.h"

namespace vur::server {

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
      throw StoreError(sqlite3_errmsg(db));
  }
  ~SqliteStatement() { sqlite3_finalize(stmt_); }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Ready to be bound and stepped again (the bindings are all replaced before the next step).
  SqliteStatement& reset() {
    sqlite3_reset(stmt_);
    return *this;
  }
  SqliteStatement& bind(int i, const std::string& text) {
    check(sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC));
    return *this;
  }
  SqliteStatement& bind(int i, const char* text) {
    check(sqlite3_bind_text(stmt_, i, text, -1, SQLITE_STATIC));
    return *this;
  }
  SqliteStatement& bind_blob(int i, const std::string& bytes) {
    check(sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC));
    return *this;
  }
  SqliteStatement& bind(int i, double value) {
    check(sqlite3_bind_double(stmt_, i, value));
    return *this;
  }
  SqliteStatement& bind(int i, std::optional<double> value) {
    check(value ? sqlite3_bind_double(stmt_, i, *value) : sqlite3_bind_null(stmt_, i));
    return *this;
  }
  SqliteStatement& bind(int i, int value) {
    check(sqlite3_bind_int(stmt_, i, value));
    return *this;
  }
  SqliteStatement& bind(int i, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, i, value));
    return *this;
  }
  // True while there is a row. The bound texts must live until the statement is reset.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    StoreError error(sqlite3_errmsg(db_));
    sqlite3_reset(stmt_);
    throw error;
  }
  // Steps a statement that gives no rows, and resets it.
  void run() {
    step();
    sqlite3_reset(stmt_);
  }
  std::string text(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return bytes ? std::string(bytes, sqlite3_column_bytes(stmt_, column)) : std::string();
  }
  double real(int column) const { return sqlite3_column_double(stmt_, column); }
  int integer(int column) const { return sqlite3_column_int(stmt_, column); }
  std::int64_t integer64(int column) const { return sqlite3_column_int64(stmt_, column); }
  bool null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

 private:
  void check(int rc) const {
    if (rc != SQLITE_OK) throw StoreError(sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace vur::server
