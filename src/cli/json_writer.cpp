#include "cli/json_writer.h"

namespace vur::cli {

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 16;
constexpr std::size_t kIndent = 2;

}  // namespace

JsonWriter::JsonWriter(std::ostream& out)
    : out_(out),
      scalars_(nlohmann::detail::output_adapter<char, std::string>(buffer_), ' ',
               Json::error_handler_t::replace) {
  buffer_.reserve(kPiece + kPiece / 4);
}

JsonWriter::~JsonWriter() {
  flush();
}

void JsonWriter::flush() {
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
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
  before_value();
  scalar(Json(name));
  buffer_ += ": ";
  after_key_ = true;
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
