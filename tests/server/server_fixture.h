// A server without its socket: rule files in a temporary directory, the SQLite store there, and
// the Api over them; reopen() starts it afresh over the same files, as after a restart.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "server/api.h"
#include "server/consultation_service.h"
#include "server/rule_catalog.h"
#include "server/sqlite_store.h"
#include "support/files.h"

namespace vur::test {

using Json = nlohmann::json;

struct Reply {
  int status = 0;
  Json body;
  std::string text;
};

class ServerFixture {
 public:
  // The example rule sets loan.rul and car.rul, and the fixture hostile.rul.
  explicit ServerFixture(server::ServiceLimits limits = {});
  ~ServerFixture();

  void reopen();
  Reply call(const std::string& method, const std::string& path, const std::string& body = "");
  Reply post(const std::string& path, const Json& body) { return call("POST", path, body.dump()); }
  // Starts a consultation and gives its id.
  std::string start(const std::string& rule_set);
  Reply give(const std::string& id, Json input);  // with the current step added
  Reply state(const std::string& id) { return call("GET", "/api/consultations/" + id); }

  TempDir dir;
  server::ServiceLimits limits;
  std::string db_path;
  std::unique_ptr<server::SqliteStore> store;
  std::unique_ptr<server::RuleCatalog> catalog;
  std::unique_ptr<server::ConsultationService> service;
  std::unique_ptr<server::Api> api;

 private:
  void close();
};

}  // namespace vur::test
