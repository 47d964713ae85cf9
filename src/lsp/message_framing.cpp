#include "lsp/message_framing.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vur::lsp {

namespace {

constexpr std::string_view kLengthHeader = "content-length:";
// The largest body read whole; the bytes of a longer one are read past.
constexpr std::size_t kMaxBody = std::size_t{1} << 30;
constexpr std::size_t kChunk = std::size_t{1} << 16;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The length a Content-Length header gives; none when the value is no number.
std::optional<std::size_t> length_value(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  std::size_t length = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
  if (ec != std::errc() || end != value.data() + value.size() || value.empty()) return std::nullopt;
  return length;
}

// A header line: "Name: value", the name a token of HTTP (letters, digits and !#$%&'*+-.^_`|~).
bool is_header(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  return std::all_of(line.begin(), line.begin() + static_cast<long>(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

}  // namespace

bool FrameReader::read_line(std::string& line) {
  if (pending_) {
    line = std::move(*pending_);
    pending_.reset();
    return true;
  }
  if (!std::getline(in_, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void FrameReader::skip_to_next_length() {
  std::string line;
  while (read_line(line)) {
    const std::size_t at = lower(line).find(kLengthHeader);
    if (at != std::string::npos) {
      pending_ = line.substr(at);
      return;
    }
  }
}

std::optional<Frame> FrameReader::next() {
  Frame frame;
  std::optional<std::size_t> length;
  bool length_seen = false;
  bool headers = false;
  std::string line;
  while (true) {
    if (!read_line(line)) return std::nullopt;
    if (line.empty()) {
      if (headers) break;
      continue;  // blank lines between messages
    }
    headers = true;
    const std::size_t at = lower(line).rfind(kLengthHeader);
    if (at != std::string::npos) {
      if (at != 0) frame.stray_bytes = true;
      length = length_value(std::string_view(line).substr(at + kLengthHeader.size()));
      length_seen = true;
    } else if (!is_header(line)) {
      frame.stray_bytes = true;
    }
  }
  if (!length_seen || !length || *length > kMaxBody) {
    frame.no_length = true;
    skip_to_next_length();
    return frame;
  }
  // Read in pieces, so that a length far beyond what follows costs no more than what follows.
  while (frame.body.size() < *length) {
    const std::size_t piece = std::min(kChunk, *length - frame.body.size());
    const std::size_t had = frame.body.size();
    frame.body.resize(had + piece);
    in_.read(frame.body.data() + had, static_cast<std::streamsize>(piece));
    if (static_cast<std::size_t>(in_.gcount()) != piece) return std::nullopt;
  }
  return frame;
}

void write_frame(std::ostream& out, std::string_view body) {
  out << "Content-Length: " << body.size() << "\r\n\r\n" << body;
  out.flush();
}

}  // namespace vur::lsp
