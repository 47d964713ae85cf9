// The consultations in one SQLite file in WAL mode: each input is its own transaction, committed
// before append_input returns, so that a process killed at any moment keeps every input it
// acknowledged.
//
// Thread safety: as ConsultationStore.
#pragma once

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

 private:
  class Statement;
  void exec(const char* sql);

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace vur::server
