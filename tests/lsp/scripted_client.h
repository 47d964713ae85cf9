// A client of the language server played from a script: each message framed as an editor frames
// it, handed to the server one at a time (a chunk may hold several), and the server's output
// taken apart into its messages.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vur::lsp::test {

using nlohmann::json;

// "Content-Length: N\r\n\r\n" and the body.
std::string framed(const std::string& body);
std::string framed(const json& message);

json request(int id, const std::string& method, json params = json::object());
json notification(const std::string& method, json params = json::object());
json text_document(const std::string& uri);
json position_params(const std::string& uri, long line, long character);

struct Session {
  std::vector<json> messages;  // what the server wrote, in order
  int status = -1;
  std::string log;

  // The reply to the request with this id; null when there is none.
  json reply(int id) const;
  // Every publishDiagnostics notification, in order.
  std::vector<json> diagnostics() const;
};

// Runs the server over the chunks: it reads each chunk only when the one before is used up, and
// sees no more input waiting at the end of each.
Session run_script(const std::vector<std::string>& chunks);

// A session framing each message of its own: initialize first, then the messages.
Session run_messages(const std::vector<json>& messages);

}  // namespace vur::lsp::test
