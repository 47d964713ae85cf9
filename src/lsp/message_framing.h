// The base protocol's framing: header lines ("Content-Length: N", others ignored), an empty
// line, then N bytes of JSON.
// A FrameReader belongs to the one thread that reads its stream.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace vur::lsp {

struct Frame {
  std::string body;
  // The header held no usable Content-Length: the frame has no body and is answered with a
  // parse error; what follows up to the next header with a length is taken as its body.
  bool no_length = false;
  // Bytes stood before the header that belong to no message (a message cut short, text that
  // is no header): reported as a parse error before the body is read.
  bool stray_bytes = false;
};

// Reads frames one after the other. Header lines may end in CR LF or LF alone; a line with text
// before "Content-Length:" counts from there, so that the message after a body cut short finds
// its length again.
class FrameReader {
 public:
  explicit FrameReader(std::istream& in) : in_(in) {}
  // The next frame; none at the end of the input (a body cut short by the end is no frame).
  std::optional<Frame> next();
  // Whether more bytes are waiting to be read without blocking.
  bool more_waiting() const { return pending_ || in_.rdbuf()->in_avail() > 0; }

 private:
  bool read_line(std::string& line);
  void skip_to_next_length();

  std::istream& in_;
  std::optional<std::string> pending_;  // a header line read ahead
};

void write_frame(std::ostream& out, std::string_view body);

}  // namespace vur::lsp
