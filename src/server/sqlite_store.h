// The consultations in one SQLite file in WAL mode. Every write is committed before the call that
// makes it returns, so that a process killed at any moment keeps every input it acknowledged.
//
// Group commit: one writer thread owns the connection that writes. A write is queued under the
// number of the batch being gathered; the writer takes everything queued, runs it in one
// transaction (a refused write leaves the others as they are), commits, and only then wakes the
// callers of that batch, all of them with one system call (those of the next batch wait on
// another word and sleep on). Reads go to a second connection and never wait for a commit. The WAL
// is copied back into the database by a thread of its own, so that no commit waits for the fsync of
// a checkpoint: only the pages committed while it copied are copied between two transactions, so
// that the WAL starts again.
//
// Thread safety: as ConsultationStore; transactions() too.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/consultation_store.h"

struct sqlite3;

namespace vur::server {

class SqliteStore : public ConsultationStore {
 public:
  // Opens or creates the file (":memory:": a database of this store alone); throws StoreError
  // when it cannot.
  explicit SqliteStore(const std::string& path);
  // Commits what is queued, then closes the file.
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  void save_rule_version(const std::string& hash, const std::string& name,
                         const std::string& cp866_text) override;
  std::optional<std::string> rule_version(const std::string& hash) override;
  void create(const StoredConsultation& consultation) override;
  void append_input(const std::string& id, const StoredInput& input,
                    const std::optional<StoredEnd>& end) override;
  void set_status(const std::string& id, const std::string& status, const std::string& results,
                  double time) override;
  std::optional<StoredConsultation> find(const std::string& id) override;
  std::vector<StoredConsultation> with_status(const std::string& status) override;

  // Transactions committed so far.
  std::size_t transactions() const;

 private:
  struct WriterStatements;
  struct Write {
    std::function<void()> run;
    std::uint64_t batch = 0;
    std::exception_ptr error;  // set by the writer before its batch is marked committed
  };
  // Returns once batch `batch` is committed.
  void wait_for(std::uint64_t batch);
  // Queues the write for the writer's next transaction and waits until that is committed;
  // throws what the write threw, or StoreError when the commit failed.
  void write(std::function<void()> run);
  // Runs `read` on the reading connection (on the writer's, in its queue, for ":memory:").
  void read(const std::function<void(sqlite3*)>& read);
  void write_loop();
  void commit(std::vector<Write*>& batch, std::uint64_t number);
  void checkpoint_loop();
  static int on_wal_commit(void* store, sqlite3* db, const char* name, int pages);

  sqlite3* db_ = nullptr;  // the writer's; after the constructor, used by the writer thread only
  std::unique_ptr<WriterStatements> statements_;
  int wal_pages_ = 0;  // writer thread only

  std::mutex reader_mutex_;
  sqlite3* reader_db_ = nullptr;  // none for ":memory:"

  mutable std::mutex queue_mutex_;
  std::condition_variable queued_;
  std::vector<Write*> queue_;
  std::uint64_t gathering_ = 1;  // the number of the batch the queue will be
  bool stopping_ = false;
  std::size_t transactions_ = 0;
  std::thread writer_;
  std::atomic<std::uint64_t> committed_{0};  // the number of the last batch committed
  // What the callers of a batch sleep on, one word for the odd batches and one for the even:
  // changed, and woken, when a batch of theirs is committed.
  std::atomic<std::uint32_t> wake_words_[2] = {};

  // Held by the writer for each transaction, and by the checkpointing thread to finish a
  // checkpoint between two transactions.
  std::mutex between_transactions_;
  std::mutex checkpoint_mutex_;
  std::condition_variable checkpoint_wanted_;
  bool checkpoint_due_ = false;
  bool checkpointing_ = false;
  bool checkpoint_stopping_ = false;
  sqlite3* checkpoint_db_ = nullptr;  // none for ":memory:"
  std::thread checkpointer_;
};

}  // namespace vur::server
