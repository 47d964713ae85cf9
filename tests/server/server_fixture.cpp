/*
 * Builds the server's layers over a temporary directory and passes requests straight to the Api.
 * Each layer refers to the one below it, so they are built from the store upwards and released
 * from the Api downwards. The helpers for consultations all go through call().
 */
#include "server/server_fixture.h"

#include <gtest/gtest.h>

namespace vur::test {

ServerFixture::ServerFixture(server::ServiceLimits l) : limits(l) {
  dir.write("loan.rul", fixture_bytes("../../data/examples/loan.rul"));
  dir.write("car.rul", fixture_bytes("../../data/examples/car.rul"));
  dir.write("hostile.rul", fixture_bytes("server/hostile.rul"));
  db_path = (dir.path() / "consultations.sqlite").string();
  reopen();
}

ServerFixture::~ServerFixture() { close(); }

void ServerFixture::close() {
  api.reset();
  service.reset();
  catalog.reset();
  store.reset();
}

void ServerFixture::reopen() {
  // Releases the old store before the same file is opened again; references taken from the former
  // objects dangle afterwards.
  close();
  store = std::make_unique<server::SqliteStore>(db_path);
  catalog = std::make_unique<server::RuleCatalog>(std::vector<std::filesystem::path>{
      dir.path() / "loan.rul", dir.path() / "car.rul", dir.path() / "hostile.rul"});
  service = std::make_unique<server::ConsultationService>(*catalog, *store, limits);
  api = std::make_unique<server::Api>(*service, "СПРАВКА");
}

Reply ServerFixture::call(const std::string& method, const std::string& path,
                          const std::string& body) {
  const server::ApiResponse response = api->handle({method, path, body});
  Reply reply{response.status, Json(), response.body};
  // For other content types the body stays null and only the text is filled.
  if (response.content_type.starts_with("application/json"))
    reply.body = Json::parse(response.body);
  return reply;
}

std::string ServerFixture::start(const std::string& rule_set) {
  const Reply reply = post("/api/consultations", {{"rule_set", rule_set}});
  EXPECT_EQ(reply.status, 201) << reply.text;
  return reply.body.value("id", "");
}

Reply ServerFixture::give(const std::string& id, Json input) {
  // Asks for the current step first and overwrites any step in the input, so a stale step has to
  // be sent through post().
  input["step"] = state(id).body["step"];
  return post("/api/consultations/" + id + "/answer", input);
}

}  // namespace vur::test
