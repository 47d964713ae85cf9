#include "server/sqlite_store.h"

#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

#include "server/sqlite_statement.h"

namespace vur::server {

namespace {

// The layout of the file, kept in its user_version. Layout 0 (files of earlier versions) keyed
// the inputs by the consultation's random id, so the consultations under way had their rows on
// a page each, and every commit wrote about one WAL page per answer. Layout 1 numbers the
// consultations in the order they start and keys the inputs by that number: the consultations
// under way are the newest ones, and their inputs share a few pages. (A binary that knows only
// layout 0 refuses a file of layout 1: its statements name inputs.consultation, which is gone.)
constexpr int kLayout = 1;

const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS rule_versions(
  hash TEXT PRIMARY KEY, name TEXT NOT NULL, text BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS consultations(
  number INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, rule_set TEXT NOT NULL,
  hash TEXT NOT NULL, status TEXT NOT NULL, created REAL NOT NULL, updated REAL NOT NULL,
  results TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS consultations_by_status ON consultations(status);
CREATE TABLE IF NOT EXISTS inputs(
  consultation_number INTEGER NOT NULL, seq INTEGER NOT NULL, kind TEXT NOT NULL,
  key TEXT NOT NULL, answer TEXT NOT NULL, value REAL, time REAL NOT NULL,
  PRIMARY KEY(consultation_number, seq)) WITHOUT ROWID;
)sql";

// From layout 0, in two parts around kSchema: the old tables set aside under other names, then
// their rows copied into the new ones (the consultations numbered in the order they started) and
// the old tables dropped.
const char* kSetLayout0Aside = R"sql(
DROP INDEX IF EXISTS consultations_by_status;
ALTER TABLE consultations RENAME TO layout0_consultations;
ALTER TABLE inputs RENAME TO layout0_inputs;
)sql";
const char* kCopyLayout0 = R"sql(
INSERT INTO consultations(id, rule_set, hash, status, created, updated, results)
  SELECT id, rule_set, hash, status, created, updated, results FROM layout0_consultations
  ORDER BY created, id;
INSERT INTO inputs(consultation_number, seq, kind, key, answer, value, time)
  SELECT c.number, i.seq, i.kind, i.key, i.answer, i.value, i.time
  FROM layout0_inputs AS i JOIN consultations AS c ON c.id = i.consultation;
DROP TABLE layout0_inputs;
DROP TABLE layout0_consultations;
)sql";

// A consultation's row is written when it starts and when it ends; between the two, the time of
// its last change is that of its last input.
#define VUR_UPDATED                                      \
  "MAX(updated, COALESCE((SELECT MAX(time) FROM inputs " \
  "WHERE consultation_number = consultations.number), updated))"

// The WAL is copied back into the database once it holds this many pages (4 KiB each), by the
// checkpointing thread while the writer goes on.
constexpr int kCheckpointPages = 1000;
// A WAL this long is checkpointed by the writer itself between two transactions, should the
// checkpointing thread ever fall that far behind.
constexpr int kWalLimitPages = 8000;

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

void exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string text = error ? error : "sqlite error";
    sqlite3_free(error);
    throw StoreError(text);
  }
}

sqlite3* open_file(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    std::string error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw StoreError(path + ": " + error);
  }
  sqlite3_busy_timeout(db, 5000);
  return db;
}

// The kernel's wait and wake on a word, straight: the C++ library's atomic wait spins and yields
// before it sleeps, which costs the threads that would run meanwhile on a few processors.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
void futex(std::atomic<std::uint32_t>& word, int operation, std::uint32_t value) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), operation, value, nullptr, nullptr,
          0);
}

// The first column of the first row of a query that has one.
int integer_of(sqlite3* db, const char* sql) {
  SqliteStatement query(db, sql);
  return query.step() ? query.integer(0) : 0;
}

// Makes the tables of a new file, or brings a file of an earlier layout to this one, in one
// transaction: a file that cannot be brought over is left as it was.
void lay_out(sqlite3* db) {
  exec(db, "BEGIN IMMEDIATE");
  try {
    const int layout = integer_of(db, "PRAGMA user_version");
    if (layout > kLayout)
      throw StoreError("the file is of layout " + std::to_string(layout) +
                       ", written by a later version; this one knows layouts up to " +
                       std::to_string(kLayout));
    if (layout < kLayout) {
      const bool layout0 = integer_of(db,
                                      "SELECT COUNT(*) FROM sqlite_schema "
                                      "WHERE type = 'table' AND name = 'consultations'") != 0;
      if (layout0) exec(db, kSetLayout0Aside);
      exec(db, kSchema);
      if (layout0) exec(db, kCopyLayout0);
      exec(db, ("PRAGMA user_version = " + std::to_string(kLayout)).c_str());
    }
    exec(db, "COMMIT");
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace

// Every statement the writer runs, prepared once.
struct SqliteStore::WriterStatements {
  explicit WriterStatements(sqlite3* db)
      : begin(db, "BEGIN IMMEDIATE"),
        commit(db, "COMMIT"),
        rollback(db, "ROLLBACK"),
        insert_version(db, "INSERT OR IGNORE INTO rule_versions(hash, name, text) VALUES(?, ?, ?)"),
        insert_consultation(
            db,
            "INSERT INTO consultations(id, rule_set, hash, status, created, updated, results) "
            "VALUES(?, ?, ?, ?, ?, ?, ?)"),
        // The number of a consultation stored for its next input: the first, or the one after
        // an input stored (a repeated one breaks the key of the insert).
        number_for_input(
            db,
            "SELECT number FROM consultations WHERE id = ?1 AND (?2 = 1 OR EXISTS("
            "SELECT 1 FROM inputs WHERE consultation_number = number AND seq = ?2 - 1))"),
        // One row, so that SQLite needs no journal of its own for the statement: an insert of
        // rows from a query might fail half-way, and for that it copies every page it changes
        // (a 64 KiB buffer allocated and given back each time).
        insert_input(db,
                     "INSERT INTO inputs(consultation_number, seq, kind, key, answer, value, time) "
                     "VALUES(?, ?, ?, ?, ?, ?, ?)"),
        set_status(db,
                   "UPDATE consultations SET status = ?, results = ?, updated = ? WHERE id = ?") {}
  SqliteStatement begin, commit, rollback;
  SqliteStatement insert_version, insert_consultation, number_for_input, insert_input, set_status;
};

SqliteStore::SqliteStore(const std::string& path) {
  db_ = open_file(path);
  try {
    exec(db_, "PRAGMA journal_mode=WAL");
    // In WAL mode a commit is in the file once it returns, whatever happens to this process
    // afterwards; only a crash of the machine itself could lose the newest commits.
    exec(db_, "PRAGMA synchronous=NORMAL");
    // Room for the pages a large batch touches, so that none is written out before the commit.
    exec(db_, "PRAGMA cache_size=-16384");
    lay_out(db_);
    statements_ = std::make_unique<WriterStatements>(db_);
    if (path != ":memory:") {
      reader_db_ = open_file(path);
      checkpoint_db_ = open_file(path);
      // A connection reads nothing of the file until it is first used, and until then does not
      // know the file is in WAL mode: its checkpoints would do nothing at all.
      exec(checkpoint_db_, "PRAGMA journal_mode=WAL");
      exec(checkpoint_db_, "PRAGMA synchronous=NORMAL");
      // The checkpoints are this store's own (the hook replaces SQLite's automatic ones).
      sqlite3_wal_hook(db_, &SqliteStore::on_wal_commit, this);
    }
  } catch (...) {
    statements_.reset();
    sqlite3_close(checkpoint_db_);
    sqlite3_close(reader_db_);
    sqlite3_close(db_);
    throw;
  }
  // The store's threads take no signal: those are for the program that made the store.
  sigset_t all;
  sigset_t old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  writer_ = std::thread([this] { write_loop(); });
  if (checkpoint_db_) checkpointer_ = std::thread([this] { checkpoint_loop(); });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

SqliteStore::~SqliteStore() {
  {
    std::lock_guard lock(queue_mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  writer_.join();
  {
    std::lock_guard lock(checkpoint_mutex_);
    checkpoint_stopping_ = true;
  }
  checkpoint_wanted_.notify_all();
  if (checkpointer_.joinable()) checkpointer_.join();
  statements_.reset();
  sqlite3_close(checkpoint_db_);
  sqlite3_close(reader_db_);
  sqlite3_close(db_);
}

std::size_t SqliteStore::transactions() const {
  std::lock_guard lock(queue_mutex_);
  return transactions_;
}

void SqliteStore::write(std::function<void()> run) {
  Write job{std::move(run), 0, nullptr};
  {
    std::lock_guard lock(queue_mutex_);
    job.batch = gathering_;
    queue_.push_back(&job);
  }
  queued_.notify_one();
  wait_for(job.batch);
  if (job.error) std::rethrow_exception(job.error);
}

void SqliteStore::wait_for(std::uint64_t batch) {
  std::atomic<std::uint32_t>& word = wake_words_[batch % 2];
  for (;;) {
    // The word read before the batch is checked: a commit in between changes it, and the wait
    // then returns at once.
    const std::uint32_t seen = word.load(std::memory_order_acquire);
    if (committed_.load(std::memory_order_acquire) >= batch) return;
    futex(word, FUTEX_WAIT_PRIVATE, seen);
  }
}

void SqliteStore::write_loop() {
  pthread_setname_np(pthread_self(), "store-writer");
  std::vector<Write*> batch;
  std::uint64_t number = 0;
  for (;;) {
    {
      std::unique_lock lock(queue_mutex_);
      queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to write
      batch.swap(queue_);
      number = gathering_++;
    }
    {
      std::lock_guard gate(between_transactions_);
      commit(batch, number);
      if (wal_pages_ >= kWalLimitPages) {
        int log = 0;
        int copied = 0;
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
        wal_pages_ = 0;
      }
    }
    if (wal_pages_ >= kCheckpointPages) {
      // Once per checkpoint: the WAL stays this long until the checkpoint is done.
      std::unique_lock lock(checkpoint_mutex_);
      if (!checkpoint_due_ && !checkpointing_) {
        checkpoint_due_ = true;
        lock.unlock();
        checkpoint_wanted_.notify_one();
      }
    }
  }
}

// Pre: batch is not empty, and is batch `number`. Leaves it empty; its callers are woken.
void SqliteStore::commit(std::vector<Write*>& batch, std::uint64_t number) {
  WriterStatements& s = *statements_;
  std::vector<std::exception_ptr> errors(batch.size());
  std::exception_ptr failed;
  try {
    s.begin.run();
    // No savepoint per write: every write either fails before it changes anything or in a
    // statement that SQLite undoes by itself, so a refused one leaves the batch as it was. Only
    // an error that ends the whole transaction (a full disk, an I/O error) fails them all.
    for (std::size_t i = 0; i < batch.size(); ++i) {
      try {
        batch[i]->run();
      } catch (...) {
        errors[i] = std::current_exception();
        if (sqlite3_get_autocommit(db_)) throw;
      }
    }
    s.commit.run();
  } catch (...) {
    failed = std::current_exception();
    if (!sqlite3_get_autocommit(db_)) {
      try {
        s.rollback.run();
      } catch (const StoreError&) {
        // The connection rolls back by itself when it cannot go on.
      }
    }
  }
  {
    std::lock_guard lock(queue_mutex_);
    ++transactions_;
  }
  for (std::size_t i = 0; i < batch.size(); ++i) batch[i]->error = failed ? failed : errors[i];
  batch.clear();  // a caller woken may end at once: none of its write is touched from here on
  committed_.store(number, std::memory_order_release);
  std::atomic<std::uint32_t>& word = wake_words_[number % 2];
  word.fetch_add(1, std::memory_order_release);
  futex(word, FUTEX_WAKE_PRIVATE, INT_MAX);
}

int SqliteStore::on_wal_commit(void* store, sqlite3*, const char*, int pages) {
  static_cast<SqliteStore*>(store)->wal_pages_ = pages;
  return SQLITE_OK;
}

void SqliteStore::checkpoint_loop() {
  pthread_setname_np(pthread_self(), "store-checkpoint");
  std::unique_lock lock(checkpoint_mutex_);
  for (;;) {
    checkpoint_wanted_.wait(lock, [&] { return checkpoint_stopping_ || checkpoint_due_; });
    if (checkpoint_stopping_) return;
    checkpoint_due_ = false;
    checkpointing_ = true;
    lock.unlock();
    int log = 0;
    int copied = 0;
    // Passive: copies what it can without holding the writer up.
    sqlite3_wal_checkpoint_v2(checkpoint_db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
    {
      // The writer committed meanwhile, and a WAL starts again from its beginning only at a
      // transaction that finds all of it copied: the pages of those commits are copied between
      // two transactions (a few, so the writer waits a fraction of a millisecond). Without this
      // the WAL would grow to the writer's own limit, with a checkpoint and its two syncs after
      // every commit on the way.
      std::lock_guard gate(between_transactions_);
      sqlite3_wal_checkpoint_v2(checkpoint_db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
    }
    lock.lock();
    checkpointing_ = false;
  }
}

void SqliteStore::read(const std::function<void(sqlite3*)>& read) {
  if (reader_db_) {
    std::lock_guard lock(reader_mutex_);
    read(reader_db_);
    return;
  }
  write([&] { read(db_); });
}

void SqliteStore::save_rule_version(const std::string& hash, const std::string& name,
                                    const std::string& cp866_text) {
  write([&] {
    statements_->insert_version.reset().bind(1, hash).bind(2, name).bind_blob(3, cp866_text).run();
  });
}

std::optional<std::string> SqliteStore::rule_version(const std::string& hash) {
  std::optional<std::string> text;
  read([&](sqlite3* db) {
    SqliteStatement select(db, "SELECT text FROM rule_versions WHERE hash = ?");
    select.bind(1, hash);
    if (select.step()) text = select.text(0);
  });
  return text;
}

void SqliteStore::create(const StoredConsultation& c) {
  write([&] {
    statements_->insert_consultation.reset()
        .bind(1, c.id)
        .bind(2, c.rule_set)
        .bind(3, c.hash)
        .bind(4, c.status)
        .bind(5, c.created)
        .bind(6, c.updated)
        .bind(7, c.results)
        .run();
  });
}

void SqliteStore::append_input(const std::string& id, const StoredInput& input,
                               const std::optional<StoredEnd>& end) {
  write([&] {
    WriterStatements& s = *statements_;
    if (!s.number_for_input.reset().bind(1, id).bind(2, input.seq).step())
      throw StoreError("input out of sequence");
    const std::int64_t number = s.number_for_input.integer64(0);
    s.number_for_input.reset();
    s.insert_input.reset()
        .bind(1, number)
        .bind(2, input.seq)
        .bind(3, kind_name(input.kind))
        .bind(4, input.key)
        .bind(5, input.answer)
        .bind(6, input.value)
        .bind(7, input.time)
        .run();
    if (end)
      s.set_status.reset()
          .bind(1, end->status)
          .bind(2, end->results)
          .bind(3, input.time)
          .bind(4, id)
          .run();
  });
}

void SqliteStore::set_status(const std::string& id, const std::string& status,
                             const std::string& results, double time) {
  write([&] {
    statements_->set_status.reset()
        .bind(1, status)
        .bind(2, results)
        .bind(3, time)
        .bind(4, id)
        .run();
  });
}

std::optional<StoredConsultation> SqliteStore::find(const std::string& id) {
  std::optional<StoredConsultation> found;
  read([&](sqlite3* db) {
    // One read transaction for both, so that the inputs belong to the consultation row read.
    // (A ":memory:" store reads inside the writer's transaction.)
    const bool own_transaction = sqlite3_get_autocommit(db) != 0;
    if (own_transaction) exec(db, "BEGIN");
    try {
      SqliteStatement select(db, "SELECT rule_set, hash, status, created, " VUR_UPDATED
                                 ", results, number "
                                 "FROM consultations WHERE id = ?");
      select.bind(1, id);
      if (select.step()) {
        StoredConsultation c{id,
                             select.text(0),
                             select.text(1),
                             select.text(2),
                             select.real(3),
                             select.real(4),
                             select.text(5),
                             {}};
        SqliteStatement inputs(db,
                               "SELECT seq, kind, key, answer, value, time FROM inputs "
                               "WHERE consultation_number = ? ORDER BY seq");
        inputs.bind(1, select.integer64(6));
        while (inputs.step()) {
          StoredInput input{inputs.integer(0), kind_from(inputs.text(1)),
                            inputs.text(2),    inputs.text(3),
                            std::nullopt,      inputs.real(5)};
          if (!inputs.null(4)) input.value = inputs.real(4);
          c.inputs.push_back(std::move(input));
        }
        found = std::move(c);
      }
    } catch (...) {
      if (own_transaction) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      throw;
    }
    if (own_transaction) exec(db, "COMMIT");
  });
  return found;
}

std::vector<StoredConsultation> SqliteStore::with_status(const std::string& status) {
  std::vector<StoredConsultation> out;
  read([&](sqlite3* db) {
    SqliteStatement select(db, "SELECT id, rule_set, hash, created, " VUR_UPDATED
                               ", results FROM consultations "
                               "WHERE status = ? ORDER BY created, id");
    select.bind(1, status);
    while (select.step())
      out.push_back({select.text(0),
                     select.text(1),
                     select.text(2),
                     status,
                     select.real(3),
                     select.real(4),
                     select.text(5),
                     {}});
  });
  return out;
}

}  // namespace vur::server
