#include "cli/json_writer.h"

#include "platform/cp866.h"

namespace vur::cli {

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 16;
constexpr std::size_t kIndent = 2;

// Whether the text is valid UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF) with
// no byte the dump writes otherwise than as it is: a control character, '"' or '\\'.
bool written_as_it_is(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  const auto continuation = [&](std::size_t n, unsigned char low, unsigned char high) {
    if (static_cast<std::size_t>(end - p) <= n) return false;
    if (p[1] < low || p[1] > high) return false;
    for (std::size_t i = 2; i <= n; ++i)
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    p += n + 1;
    return true;
  };
  while (p < end) {
    const unsigned char b = *p;
    if (b < 0x80) {
      if (b < 0x20 || b == '"' || b == '\\') return false;
      ++p;
    } else if (b >= 0xC2 && b <= 0xDF) {
      if (!continuation(1, 0x80, 0xBF)) return false;
    } else if (b == 0xE0) {
      if (!continuation(2, 0xA0, 0xBF)) return false;
    } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
      if (!continuation(2, 0x80, 0xBF)) return false;
    } else if (b == 0xED) {
      if (!continuation(2, 0x80, 0x9F)) return false;
    } else if (b == 0xF0) {
      if (!continuation(3, 0x90, 0xBF)) return false;
    } else if (b >= 0xF1 && b <= 0xF3) {
      if (!continuation(3, 0x80, 0xBF)) return false;
    } else if (b == 0xF4) {
      if (!continuation(3, 0x80, 0x8F)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Whether UTF-8 text (valid already) has no byte the dump writes otherwise than as it is. Every
// byte is looked at, with no early way out: most texts are short and pass, and the loop runs
// without a branch.
bool nothing_to_escape(std::string_view utf8) {
  bool plain = true;
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    plain &= b >= 0x20 && b != '"' && b != '\\';
  }
  return plain;
}

// Whether the text is printable ASCII with nothing to escape (as a key or a number's text is).
bool plain_ascii(std::string_view text) {
  bool plain = true;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    plain &= b >= 0x20 && b < 0x80 && b != '"' && b != '\\';
  }
  return plain;
}

}  // namespace

JsonWriter::JsonWriter(std::ostream& out)
    : out_(&out),
      scalars_(nlohmann::detail::output_adapter<char, std::string>(buffer_), ' ',
               Json::error_handler_t::replace) {
  buffer_.reserve(kPiece + kPiece / 4);
}

JsonWriter::JsonWriter(const JsonWriter& open_array, bool first)
    : out_(nullptr),
      scalars_(nlohmann::detail::output_adapter<char, std::string>(buffer_), ' ',
               Json::error_handler_t::replace),
      empty_(open_array.empty_) {
  empty_.back() = first;
}

JsonWriter::~JsonWriter() {
  flush();
}

void JsonWriter::flush() {
  if (!out_) return;  // a writer of elements keeps its text
  out_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

void JsonWriter::new_line() {
  buffer_ += '\n';
  buffer_.append(empty_.size() * kIndent, ' ');
}

// The separator a value needs where it stands: nothing after a key or at the top, else a line
// of its own in the open container.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (empty_.empty()) return;
  if (!empty_.back()) buffer_ += ',';
  empty_.back() = false;
  new_line();
}

void JsonWriter::key(std::string_view name) {
  string(name);
  buffer_ += ": ";
  after_key_ = true;
}

void JsonWriter::string(std::string_view utf8) {
  before_value();
  buffer_ += '"';
  const std::size_t from = buffer_.size();
  buffer_ += utf8;
  close_quote(from);
}

void JsonWriter::cp866_string(std::string_view cp866) {
  before_value();
  buffer_ += '"';
  const std::size_t from = buffer_.size();
  cp866::append_utf8_text(buffer_, cp866);
  // The UTF-8 form of a CP866 text is valid UTF-8: only its ASCII bytes can need an escape.
  if (nothing_to_escape(std::string_view(buffer_).substr(from))) {
    buffer_ += '"';
    return;
  }
  close_quote(from);
}

void JsonWriter::close_quote(std::size_t from) {
  const std::string_view text = std::string_view(buffer_).substr(from);
  if (plain_ascii(text) || written_as_it_is(text)) {
    buffer_ += '"';
    return;
  }
  // Escapes, or bytes that are no UTF-8: written by the dump itself.
  scratch_.assign(text);
  buffer_.resize(from - 1);
  scalar(Json(scratch_));
}

void JsonWriter::number(double value) {
  before_value();
  scalar(Json(value));
}

void JsonWriter::null() {
  before_value();
  buffer_ += "null";
}

void JsonWriter::begin_object() {
  before_value();
  buffer_ += '{';
  empty_.push_back(true);
}

void JsonWriter::begin_array() {
  before_value();
  buffer_ += '[';
  empty_.push_back(true);
}

void JsonWriter::end_object() {
  const bool empty = empty_.back();
  empty_.pop_back();
  if (!empty) new_line();
  buffer_ += '}';
  if (buffer_.size() >= kPiece) flush();
}

void JsonWriter::end_array() {
  const bool empty = empty_.back();
  empty_.pop_back();
  if (!empty) new_line();
  buffer_ += ']';
  if (buffer_.size() >= kPiece) flush();
}

void JsonWriter::value(const Json& value) {
  if (value.is_object()) {
    begin_object();
    for (const auto& [name, member] : value.items()) {
      key(name);
      this->value(member);
    }
    end_object();
  } else if (value.is_array()) {
    begin_array();
    for (const Json& element : value) this->value(element);
    end_array();
  } else {
    before_value();
    scalar(value);
  }
}

void JsonWriter::scalar(const Json& value) {
  scalars_.dump(value, false, false, 0);
}

}  // namespace vur::cli
