// A store that fails a write: the answer gets 503, nothing of it is kept in memory or in the
// store, and the same answer given again is taken as if the failure had never been.
#include <gtest/gtest.h>

#include "server/server_fixture.h"

namespace vur::test {
namespace {

// The fixture's SQLite store, with the inputs refused while `failing` is set.
class FailingStore : public server::ConsultationStore {
 public:
  explicit FailingStore(server::ConsultationStore& store) : store_(store) {}
  bool failing = false;

  void save_rule_version(const std::string& hash, const std::string& name,
                         const std::string& text) override {
    store_.save_rule_version(hash, name, text);
  }
  std::optional<std::string> rule_version(const std::string& hash) override {
    return store_.rule_version(hash);
  }
  void create(const server::StoredConsultation& c) override { store_.create(c); }
  void append_input(const std::string& id, const server::StoredInput& input,
                    const std::optional<server::StoredEnd>& end) override {
    if (failing) throw server::StoreError("disk full");
    store_.append_input(id, input, end);
  }
  void set_status(const std::string& id, const std::string& status, const std::string& results,
                  double time) override {
    store_.set_status(id, status, results, time);
  }
  std::optional<server::StoredConsultation> find(const std::string& id) override {
    return store_.find(id);
  }
  std::vector<server::StoredConsultation> with_status(const std::string& status) override {
    return store_.with_status(status);
  }

 private:
  server::ConsultationStore& store_;
};

Reply call(server::Api& api, const std::string& method, const std::string& path,
           const Json& body = nullptr) {
  const server::ApiResponse r = api.handle({method, path, body.is_null() ? "" : body.dump()});
  return {r.status, Json::parse(r.body), r.body};
}

// Each input of loan.rul refused once and then given again, the last one (which ends the
// consultation) among them: the needs and the results are those of a consultation that never
// failed, in memory and after a restart.
TEST(StoreFailure, RefusedInputLeavesNoTrace) {
  ServerFixture fixture;
  FailingStore failing(*fixture.store);
  server::ConsultationService service(*fixture.catalog, failing, {});
  server::Api api(service, std::nullopt);
  const std::string id = call(api, "POST", "/api/consultations", {{"rule_set", "loan.rul"}})
                             .body["id"]
                             .get<std::string>();
  const std::string path = "/api/consultations/" + id;
  const Json inputs[] = {{{"value", 50}},     {{"value", 100}},   {{"next", true}},
                         {{"answer", "нет"}}, {{"value", 30}},    {{"value", 100}},
                         {{"next", true}},    {{"answer", "да"}}, {{"next", true}}};
  int step = 0;
  for (Json input : inputs) {
    SCOPED_TRACE(input.dump());
    input["step"] = step;
    const Json before = call(api, "GET", path).body;
    failing.failing = true;
    EXPECT_EQ(call(api, "POST", path + "/answer", input).status, 503);
    failing.failing = false;
    EXPECT_EQ(call(api, "GET", path).body, before);
    EXPECT_EQ(fixture.store->find(id)->inputs.size(), static_cast<std::size_t>(step));
    EXPECT_EQ(call(api, "POST", path + "/answer", input).status, 200);
    ++step;
  }
  const Json done = call(api, "GET", path).body;
  EXPECT_EQ(done["status"], "finished");
  EXPECT_EQ(done["results"][0]["certainty"], 0.952);
  EXPECT_EQ(fixture.store->find(id)->status, "finished");
  fixture.reopen();
  EXPECT_EQ(fixture.state(id).body, done);
}

}  // namespace
}  // namespace vur::test
