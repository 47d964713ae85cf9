// The server's requests and replies without the socket: every route of the JSON API, the web
// page and its files. The HTTP layer hands each request here, and the tests and the fuzz target
// call it directly.
//
// Thread safety: handle() may be called from any number of threads at once.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "server/consultation_service.h"

namespace vur::server {

struct ApiRequest {
  std::string method;
  std::string path;
  std::string body;
};

struct ApiResponse {
  int status = 200;
  std::string content_type = "application/json; charset=utf-8";
  std::string body;
};

// The JSON body of an error reply: {"type": "error", "status": ..., "message": ...}.
std::string error_body(int status, const std::string& message);

class Api {
 public:
  // help_text: the help file in UTF-8, if one was found.
  Api(ConsultationService& service, std::optional<std::string> help_text);
  ApiResponse handle(const ApiRequest& request);

 private:
  ApiResponse route(const ApiRequest& request);
  ApiResponse rule_sets();
  ApiResponse start(const std::string& body);
  ApiResponse state(const std::string& id);
  ApiResponse answer(const std::string& id, const std::string& body);
  ApiResponse how(const std::string& id, const std::string& body);
  ApiResponse cancel(const std::string& id);
  ApiResponse help();

  ConsultationService& service_;
  std::optional<std::string> help_text_;
};

}  // namespace vur::server
