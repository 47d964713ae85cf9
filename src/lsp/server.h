// The language server for rule files: JSON-RPC 2.0 messages in, replies and diagnostics out.
// One server serves one client on one thread; it is not safe to call from several.
#pragma once

#include <istream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/document.h"

namespace vur::lsp {

// The error codes of JSON-RPC and of the protocol.
enum ErrorCode {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,
};

class Server {
 public:
  // out: where the framed messages go; log: where the server says what it could not do with a
  // notification (which gets no reply).
  Server(std::ostream& out, std::ostream& log) : out_(out), log_(log) {}

  // One message's body. Anything that is no valid message gets the error reply; nothing throws.
  void receive(std::string_view body);
  // A frame whose bytes are no message at all.
  void malformed_frame(const std::string& why);
  // The diagnostics of each document opened or changed since the last call, once each.
  void publish_pending();

  bool exited() const { return exited_; }
  // 0 once shutdown was asked for, else 1.
  int exit_status() const { return shutdown_ ? 0 : 1; }

 private:
  void request(const nlohmann::json& id, const std::string& method, const nlohmann::json& params);
  void notification(const std::string& method, const nlohmann::json& params);
  nlohmann::json initialize(const nlohmann::json& params);
  void open(const nlohmann::json& params);
  void change(const nlohmann::json& params);
  void close(const nlohmann::json& params);
  // The open document a request is about; none for one the client has not opened.
  const Document* document(const nlohmann::json& params) const;

  void reply(const nlohmann::json& id, nlohmann::json result);
  void reply_error(const nlohmann::json& id, int code, const std::string& message);
  void publish(const std::string& uri, nlohmann::json diagnostics, const Document* doc);
  void send(const nlohmann::json& message);

  std::ostream& out_;
  std::ostream& log_;
  std::map<std::string, Document> documents_;
  std::vector<std::string> pending_;  // uris whose diagnostics are to be published
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exited_ = false;
  bool hierarchical_symbols_ = false;
};

// Serves the client on in and out until the exit notification or the end of the input; returns
// the exit status. Diagnostics are published before the reply to the next request, or once no
// more input is waiting: a burst of changes is checked once.
int run_language_server(std::istream& in, std::ostream& out, std::ostream& log);

}  // namespace vur::lsp
