/*
 * Plays an editor against the real server loop, in memory and in one thread. Helpers build
 * JSON-RPC messages and frame them, ChunkBuffer feeds them to run_language_server as an input
 * stream, and the collected output is split back into messages once the server has returned. A
 * script therefore cannot react to a reply: its whole input is fixed beforehand.
 */
#include "scripted_client.h"

#include <gtest/gtest.h>

#include <istream>
#include <sstream>
#include <streambuf>

#include "lsp/server.h"

namespace vur::lsp::test {

namespace {

// Gives the chunks one at a time, each when the one before is read to its end.
class ChunkBuffer : public std::streambuf {
 public:
  explicit ChunkBuffer(const std::vector<std::string>& chunks) : chunks_(chunks) {}

 protected:
  // Called when the current chunk is used up. Empty chunks are skipped because the last line reads
  // the first byte of the new one.
  int_type underflow() override {
    while (next_ < chunks_.size() && chunks_[next_].empty()) ++next_;
    if (next_ == chunks_.size()) return traits_type::eof();
    std::string& chunk = chunks_[next_++];
    // The get area ends with the chunk, so in_avail() gives 0 there even if more chunks follow. It
    // points into chunks_, which must not change while reading.
    setg(chunk.data(), chunk.data(), chunk.data() + chunk.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::vector<std::string> chunks_;
  std::size_t next_ = 0;
};

// The messages of the server's output, taken apart without the server's own reader.
std::vector<json> messages_of(const std::string& output) {
  std::vector<json> out;
  std::size_t at = 0;
  const std::string header = "Content-Length: ";
  while (at < output.size()) {
    EXPECT_EQ(output.compare(at, header.size(), header), 0) << "no header at " << at;
    // EXPECT_EQ records the failure but does not stop, so the loop has to be left here.
    if (output.compare(at, header.size(), header) != 0) break;
    const std::size_t end = output.find("\r\n\r\n", at);
    const std::size_t length = std::stoul(output.substr(at + header.size(), end));
    out.push_back(json::parse(output.substr(end + 4, length)));
    // For the body {} the header line takes 17 bytes, so end is 17, the body starts at 21 and the
    // next message at 23.
    at = end + 4 + length;
  }
  return out;
}

}  // namespace

std::string framed(const std::string& body) {
  // The length counts bytes, not characters: "ё" adds 2.
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string framed(const json& message) {
  return framed(message.dump());
}

json request(int id, const std::string& method, json params) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

json notification(const std::string& method, json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

json text_document(const std::string& uri) {
  return {{"textDocument", {{"uri", uri}}}};
}

json position_params(const std::string& uri, long line, long character) {
  json params = text_document(uri);
  params["position"] = {{"line", line}, {"character", character}};
  return params;
}

json Session::reply(int id) const {
  // The first match wins, and an error reply with a null id matches no number.
  for (const json& m : messages)
    if (m.contains("id") && m["id"] == id) return m;
  return nullptr;
}

std::vector<json> Session::diagnostics() const {
  std::vector<json> out;
  for (const json& m : messages)
    if (m.value("method", "") == "textDocument/publishDiagnostics") out.push_back(m["params"]);
  return out;
}

Session run_script(const std::vector<std::string>& chunks) {
  ChunkBuffer buffer(chunks);
  std::istream in(&buffer);
  std::ostringstream out;
  std::ostringstream log;
  Session session;
  session.status = run_language_server(in, out, log);
  session.messages = messages_of(out.str());
  session.log = log.str();
  return session;
}

Session run_messages(const std::vector<json>& messages) {
  // This initialize takes id 0, so scripts should number their requests from 1.
  std::vector<std::string> chunks = {
      framed(request(0, "initialize", {{"capabilities", json::object()}}))};
  for (const json& m : messages) chunks.push_back(framed(m));
  return run_script(chunks);
}

}  // namespace vur::lsp::test
