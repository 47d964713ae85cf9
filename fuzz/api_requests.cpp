// The JSON API over any sequence of requests. Input: one request a line, its first byte choosing
// the route (s start, a answer, h how, g state, c cancel, l rule sets, any other byte: the rest of
// the line is "METHOD PATH") and the rest of the line the body. The requests go to the
// consultation the last start gave. Every reply must be JSON with a status the API documents, an
// accepted answer must move its consultation one step on, and a refused one must change nothing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "server/api.h"
#include "server/consultation_service.h"
#include "server/rule_catalog.h"
#include "server/sqlite_store.h"

namespace {

using vur::fuzz::require;
using Json = nlohmann::json;

struct Server {
  vur::server::SqliteStore store{":memory:"};
  vur::server::RuleCatalog catalog{{std::filesystem::path(VUR_EXAMPLES_DIR) / "loan.rul",
                                    std::filesystem::path(VUR_EXAMPLES_DIR) / "car.rul"}};
  vur::server::ServiceLimits limits = [] {
    vur::server::ServiceLimits l;
    l.max_open = 32;
    return l;
  }();
  vur::server::ConsultationService service{catalog, store, limits};
  vur::server::Api api{service, std::string("help")};
};

Json reply_json(const vur::server::ApiResponse& reply) {
  Json doc = Json::parse(reply.body, nullptr, false);
  require(!doc.is_discarded(), "every reply is JSON");
  return doc;
}

bool documented(int status) {
  for (int s : {200, 201, 400, 404, 405, 409, 410, 503})
    if (status == s) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Server server;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string id = "0123456789abcdef0123456789abcdef";
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    if (line.empty()) continue;
    const char route = line.front();
    std::string body(line.substr(1));
    vur::server::ApiRequest request{"POST", "/api/consultations/" + id + "/answer", body};
    switch (route) {
      case 's': request.path = "/api/consultations"; break;
      case 'h': request.path = "/api/consultations/" + id + "/how"; break;
      case 'g': request = {"GET", "/api/consultations/" + id, body}; break;
      case 'c': request = {"DELETE", "/api/consultations/" + id, body}; break;
      case 'l': request = {"GET", "/api/rule-sets", body}; break;
      case 'a': break;
      default: {
        const std::size_t blank = body.find(' ');
        request = {std::string(line.substr(0, 1)) + body.substr(0, blank),
                   blank == std::string::npos ? "/" : body.substr(blank + 1), ""};
      }
    }
    const std::string before = server.api.handle({"GET", "/api/consultations/" + id, ""}).body;
    const vur::server::ApiResponse reply = server.api.handle(request);
    require(documented(reply.status), "a documented status");
    if (request.path == "/" || request.path == "/app.js" || request.path == "/style.css") continue;
    const Json doc = reply_json(reply);
    if (reply.status >= 400) {
      require(doc.value("type", "") == "error", "an error reply says so");
      const std::string after = server.api.handle({"GET", "/api/consultations/" + id, ""}).body;
      require(route == 'c' || after == before, "a refused request changes nothing");
    } else if (route == 's') {
      id = doc.at("id").get<std::string>();
    } else if (route == 'a') {
      require(doc.at("step") == Json::parse(before).at("step").get<int>() + 1,
              "an accepted answer moves one step on");
    }
  }
  return 0;
}
