// The language server over any bytes on its input: it never throws or crashes, and everything it
// writes is framed JSON-RPC 2.0.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "fuzz_check.h"
#include "lsp/server.h"

using vur::fuzz::require;

// Runs the server once over the whole input, then walks its collected output frame by frame; an
// exception that escapes ends the run as a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  std::ostringstream log;
  const int status = vur::lsp::run_language_server(in, out, log);
  require(status == 0 || status == 1, "the exit status is 0 or 1");
  const std::string written = out.str();
  const std::string header = "Content-Length: ";
  std::size_t at = 0;
  while (at < written.size()) {
    // A length that is too small leaves the position inside a body, so the next frame fails here.
    require(written.compare(at, header.size(), header) == 0, "every message has its header");
    const std::size_t end = written.find("\r\n\r\n", at);
    require(end != std::string::npos, "every header ends");
    const std::size_t length = std::stoul(written.substr(at + header.size(), end));
    // Malformed JSON gives a discarded value instead of throwing, and is_object() is false for it.
    const auto message = nlohmann::json::parse(written.substr(end + 4, length), nullptr, false);
    require(message.is_object() && message["jsonrpc"] == "2.0", "every message is JSON-RPC 2.0");
    // For a first frame with length 2, end is 17, the body starts at 21 and the next header at 23.
    at = end + 4 + length;
  }
  return 0;
}
