/*
 * Takes framed JSON-RPC messages one at a time, checks their envelope and sends them down the
 * request or the notification path, with the open documents kept in a map by uri. Opening or
 * changing a document only updates its text and queues the uri; the checking is done later, when
 * publish_pending empties the queue, before a request is answered or when no input is waiting. A
 * request is answered with a result or an error, while a failed notification is only logged. Three
 * flags keep the order initialize, shutdown, exit and decide what is refused or dropped.
 */
#include "lsp/server.h"

#include <algorithm>
#include <exception>

#include "lsp/completion.h"
#include "lsp/diagnostics.h"
#include "lsp/hover.h"
#include "lsp/message_framing.h"
#include "lsp/navigation.h"
#include "lsp/protocol_json.h"

namespace vur::lsp {

namespace {

using nlohmann::json;

constexpr int kIncrementalSync = 2;
// No message of the protocol nests deeper; a deeper one would only cost stack to copy.
constexpr int kMaxNesting = 256;

// Whether arrays and objects in the JSON text nest deeper than the limit.
bool nests_too_deep(std::string_view body) {
  // Scans the raw text, so the limit applies before any JSON tree is built. Brackets inside
  // strings do not count: {"a":"[["} reaches depth 1. A depth of 256 still passes, 257 does not.
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (in_string) {
      // A backslash skips the character after it, so an escaped quote does not end the string and
      // the brackets behind it stay uncounted.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// Null and fractional numbers are refused, which leaves null free to mean, in an error reply, that
// no usable id was found.
bool valid_id(const json& id) {
  return id.is_string() || id.is_number_integer();
}

// Walks down the keys one by one. A missing key, a step that is no object or a last value that is
// no boolean gives false, so a capability the client does not mention counts as unsupported and
// not as an error.
bool flag(const json& object, std::initializer_list<const char*> path) {
  const json* at = &object;
  for (const char* name : path) {
    if (!at->is_object() || !at->contains(name)) return false;
    at = &(*at)[name];
  }
  return at->is_boolean() && at->get<bool>();
}

std::vector<Document::Change> changes_from(const json& params) {
  const json& list = member(params, "contentChanges");
  if (!list.is_array()) throw InvalidParams("\"contentChanges\" must be an array");
  std::vector<Document::Change> changes;
  for (const json& c : list) {
    Document::Change change;
    change.text = string_member(c, "text");
    // A change without a range carries the whole new text in the protocol, so the field is then
    // left as constructed.
    if (c.contains("range")) change.range = range_from(object_member(c, "range"));
    changes.push_back(std::move(change));
  }
  return changes;
}

// A missing version, or one that is no integer such as null, counts as 0 and does not fail the
// message.
long version_of(const json& text_document) {
  return text_document.contains("version") && text_document["version"].is_number_integer()
             ? text_document["version"].get<long>()
             : 0;
}

}  // namespace

void Server::receive(std::string_view body) {
  if (nests_too_deep(body))
    return reply_error(nullptr, kInvalidRequest,
                       "the message nests deeper than " + std::to_string(kMaxNesting) + " levels");
  // The false turns exceptions off: bad text comes back as a discarded value, which the next line
  // tests.
  const json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) return reply_error(nullptr, kParseError, "the message is no JSON");
  if (!message.is_object())
    return reply_error(nullptr, kInvalidRequest, "a message must be a JSON object");
  const bool has_id = message.contains("id");
  // An id of the wrong type becomes null here, so the version check can already reply with it
  // before the id itself is refused.
  const json id = has_id && valid_id(message["id"]) ? message["id"] : json(nullptr);
  if (!message.contains("jsonrpc") || message["jsonrpc"] != "2.0")
    return reply_error(id, kInvalidRequest, "\"jsonrpc\" must be \"2.0\"");
  if (has_id && !valid_id(message["id"]))
    return reply_error(nullptr, kInvalidRequest, "\"id\" must be an integer or a string");
  if (!message.contains("method")) {
    // A reply to a request of the server's: it sends none, so there is nothing to do.
    if (has_id && (message.contains("result") || message.contains("error"))) return;
    return reply_error(id, kInvalidRequest, "\"method\" is missing");
  }
  if (!message["method"].is_string())
    return reply_error(id, kInvalidRequest, "\"method\" must be a string");
  // Absent params become an empty object, so the handlers treat them just like params sent empty.
  const json params = message.contains("params") ? message["params"] : json::object();
  if (!params.is_object() && !params.is_array())
    return reply_error(id, kInvalidRequest, "\"params\" must be an object or an array");
  const std::string method = message["method"];
  try {
    // A bad id was refused above, so has_id now also means that the id can be replied to.
    if (has_id) {
      // A request sees the diagnostics of everything sent before it.
      publish_pending();
      request(id, method, params);
    } else {
      notification(method, params);
    }
  } catch (const InvalidParams& error) {
    if (has_id) return reply_error(id, kInvalidParams, error.what());
    log_ << "vurshell lsp: " << method << ": " << error.what() << '\n';
  } catch (const std::exception& error) {
    if (has_id) return reply_error(id, kInternalError, error.what());
    log_ << "vurshell lsp: " << method << ": " << error.what() << '\n';
  }
}

void Server::malformed_frame(const std::string& why) {
  reply_error(nullptr, kParseError, why);
}

void Server::request(const json& id, const std::string& method, const json& params) {
  // The order of the tests picks the error: before initialize even an unknown method gets
  // kServerNotInitialized, and after shutdown even a known one gets kInvalidRequest.
  if (method == "initialize") {
    if (initialized_) return reply_error(id, kInvalidRequest, "the server is initialized already");
    return reply(id, initialize(params));
  }
  if (!initialized_) return reply_error(id, kServerNotInitialized, "initialize comes first");
  if (shutdown_) return reply_error(id, kInvalidRequest, "the server is shut down");
  if (method == "shutdown") {
    shutdown_ = true;
    return reply(id, nullptr);
  }
  // Unknown methods are turned away before params are looked at, so the client hears of the method
  // and not of a missing member. A method added here needs its own branch below, because whatever
  // matches none of them ends in completion.
  static const std::vector<std::string> kDocumentRequests = {
      "textDocument/hover", "textDocument/definition", "textDocument/completion",
      "textDocument/documentSymbol"};
  if (std::find(kDocumentRequests.begin(), kDocumentRequests.end(), method) ==
      kDocumentRequests.end())
    return reply_error(id, kMethodNotFound, "no method " + method);
  const Document* doc = document(params);
  const std::string uri = document_uri(params);
  if (method == "textDocument/documentSymbol")
    return reply(id, doc ? document_symbols(*doc, uri, hierarchical_symbols_) : json(nullptr));
  // Read before the test for an open document, so a position that is rejected gives an error even
  // for an unknown uri; a good one then gets null. Symbols take no position and must be answered
  // above this line.
  const Position position = position_from(object_member(params, "position"));
  if (!doc) return reply(id, nullptr);
  if (method == "textDocument/hover") return reply(id, hover(*doc, position));
  if (method == "textDocument/definition") return reply(id, definition(*doc, uri, position));
  reply(id, completion(*doc, position));
}

void Server::notification(const std::string& method, const json& params) {
  // Comes before the state test below, so exit works at any time, even without initialize.
  if (method == "exit") {
    exited_ = true;
    return;
  }
  // Before initialize and after shutdown notifications are dropped.
  if (!initialized_ || shutdown_) return;
  if (method == "textDocument/didOpen") return open(params);
  if (method == "textDocument/didChange") return change(params);
  if (method == "textDocument/didClose") return close(params);
  // initialized, didSave, $/cancelRequest, $/setTrace and the like need nothing.
}

json Server::initialize(const json& params) {
  if (!params.is_object()) throw InvalidParams("initialize takes an object");
  hierarchical_symbols_ = flag(params, {"capabilities", "textDocument", "documentSymbol",
                                        "hierarchicalDocumentSymbolSupport"});
  // Set only once params have been accepted: an initialize that throws above can be tried again.
  initialized_ = true;
  return {{"capabilities",
           {{"positionEncoding", "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", kIncrementalSync}}},
            {"hoverProvider", true},
            {"definitionProvider", true},
            {"completionProvider", {{"triggerCharacters", {"\""}}}},
            {"documentSymbolProvider", true}}},
          {"serverInfo", {{"name", "vurshell"}, {"version", VUR_VERSION}}}};
}

void Server::open(const json& params) {
  const json& text_document = object_member(params, "textDocument");
  const std::string uri = string_member(text_document, "uri");
  std::string text = string_member(text_document, "text");
  // Opening a uri that is open already replaces its text and version.
  documents_.insert_or_assign(uri, Document(std::move(text), version_of(text_document)));
  // A uri is queued once however often it changes, and its diagnostics are made from the text as
  // it stands when the queue is emptied.
  if (std::find(pending_.begin(), pending_.end(), uri) == pending_.end()) pending_.push_back(uri);
}

void Server::change(const json& params) {
  const json& text_document = object_member(params, "textDocument");
  const std::string uri = string_member(text_document, "uri");
  auto it = documents_.find(uri);
  if (it == documents_.end()) throw InvalidParams("the document " + uri + " is not open");
  // Read whole before anything changes, so that a malformed change leaves the text as it was.
  const std::vector<Document::Change> changes = changes_from(params);
  it->second.apply(changes);
  // publish sends this number with the diagnostics, so it must belong to the text just applied.
  it->second.set_version(version_of(text_document));
  if (std::find(pending_.begin(), pending_.end(), uri) == pending_.end()) pending_.push_back(uri);
}

void Server::close(const json& params) {
  const std::string uri = document_uri(params);
  if (documents_.erase(uri) == 0) return;
  pending_.erase(std::remove(pending_.begin(), pending_.end(), uri), pending_.end());
  // The client keeps showing diagnostics until new ones replace them, so an empty list clears
  // them. The document is gone by now, hence no version.
  publish(uri, json::array(), nullptr);
}

// The pointer leads into documents_ and ends with the document's removal, so it must not be kept
// beyond the request.
const Document* Server::document(const json& params) const {
  auto it = documents_.find(document_uri(params));
  return it == documents_.end() ? nullptr : &it->second;
}

void Server::publish_pending() {
  std::vector<std::string> uris;
  // The queue is emptied before the work starts, so a document whose check throws is logged once
  // and not tried again until it is opened or changed.
  uris.swap(pending_);
  for (const std::string& uri : uris) {
    auto it = documents_.find(uri);
    if (it == documents_.end()) continue;
    // Caught for each document, so that one failure stops neither the other documents nor the
    // request that is waiting for them.
    try {
      publish(uri, diagnostics(it->second), &it->second);
    } catch (const std::exception& error) {
      log_ << "vurshell lsp: diagnostics of " << uri << ": " << error.what() << '\n';
    }
  }
}

// Built member by member, so that the diagnostics (thousands of objects) are moved in, not copied
// as a braced list would copy them.
void Server::publish(const std::string& uri, json diagnostics, const Document* doc) {
  json params = json::object();
  params["uri"] = uri;
  params["diagnostics"] = std::move(diagnostics);
  if (doc) params["version"] = doc->version();
  json message = json::object();
  message["jsonrpc"] = "2.0";
  message["method"] = "textDocument/publishDiagnostics";
  message["params"] = std::move(params);
  send(message);
}

void Server::reply(const json& id, json result) {
  send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void Server::reply_error(const json& id, int code, const std::string& message) {
  send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void Server::send(const json& message) {
  write_frame(out_, dump(message));
}

int run_language_server(std::istream& in, std::ostream& out, std::ostream& log) {
  Server server(out, log);
  FrameReader reader(in);
  while (auto frame = reader.next()) {
    // Stray bytes do not cost the frame behind them, which is still handled; one frame can thus
    // cause two error replies.
    if (frame->stray_bytes) server.malformed_frame("bytes before the header belong to no message");
    if (frame->no_length)
      server.malformed_frame("the header has no valid Content-Length");
    else
      server.receive(frame->body);
    // Leaves before publishing, so exit discards whatever is still queued.
    if (server.exited()) break;
    if (!reader.more_waiting()) server.publish_pending();
  }
  return server.exit_status();
}

}  // namespace vur::lsp
