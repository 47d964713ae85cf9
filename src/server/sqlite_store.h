// The consultations in one SQLite file in WAL mode. Every write is committed before the call that
// makes it returns, so that a process killed at any moment keeps every input it acknowledged;
// writes that arrive together from several threads share one transaction (the first of their
// callers runs them all, each in a savepoint of its own, so that one refused write leaves the
// others as they are).
//
// Thread safety: as ConsultationStore.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "server/consultation_store.h"

struct sqlite3;

namespace vur::server {

class SqliteStore : public ConsultationStore {
 public:
  // Opens or creates the file; throws StoreError when it cannot.
  explicit SqliteStore(const std::string& path);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  void save_rule_version(const std::string& hash, const std::string& name,
                         const std::string& cp866_text) override;
  std::optional<std::string> rule_version(const std::string& hash) override;
  void create(const StoredConsultation& consultation) override;
  void append_input(const std::string& id, const StoredInput& input) override;
  void set_status(const std::string& id, const std::string& status, const std::string& results,
                  double time) override;
  std::optional<StoredConsultation> find(const std::string& id) override;
  std::vector<StoredConsultation> with_status(const std::string& status) override;

  std::size_t transactions() const;

 private:
  class Statement;
  struct Write {
    std::function<void()> run;
    std::exception_ptr error;
    bool done = false;
  };
  void exec(const char* sql);
  // Runs the write in the writer's next transaction and waits until that is committed; throws
  // what the write threw, or StoreError when the commit failed.
  void write(std::function<void()> run);
  void commit(const std::deque<Write*>& batch);

  std::mutex mutex_;  // the connection and the statements
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statement> last_seq_;
  std::unique_ptr<Statement> insert_input_;
  std::unique_ptr<Statement> touch_;

  mutable std::mutex queue_mutex_;
  std::condition_variable committed_;
  std::deque<Write*> queue_;
  bool committing_ = false;
  std::size_t transactions_ = 0;
};

}  // namespace vur::server
