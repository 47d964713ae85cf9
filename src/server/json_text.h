// JSON text written straight into a string, for the replies the server sends most often (the
// state of a consultation after every answer), without building a document first. Texts must be
// UTF-8; numbers are written as nlohmann::json writes them (shortest form that reads back the
// same double, ".0" after a whole number, null for what is not finite).
//
// Thread safety: none; one writer per reply.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vur::server {

class JsonText {
 public:
  std::string& text() { return out_; }

  JsonText& begin_object() { return open('{'); }
  JsonText& end_object() { return close('}'); }
  JsonText& begin_array() { return open('['); }
  JsonText& end_array() { return close(']'); }
  // A member name; its value follows.
  JsonText& key(std::string_view name) {
    comma();
    quoted(name);
    out_ += ':';
    after_key_ = true;
    return *this;
  }
  JsonText& string(std::string_view value) {
    comma();
    quoted(value);
    return *this;
  }
  JsonText& number(double value) {
    comma();
    if (!std::isfinite(value)) {
      out_ += "null";
      return *this;
    }
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const std::string_view written(digits, static_cast<std::size_t>(end - digits));
    out_ += written;
    if (written.find_first_of(".e") == std::string_view::npos) out_ += ".0";
    return *this;
  }
  JsonText& number(std::optional<double> value) { return value ? number(*value) : null(); }
  JsonText& integer(long long value) {
    comma();
    out_ += std::to_string(value);
    return *this;
  }
  JsonText& boolean(bool value) {
    comma();
    out_ += value ? "true" : "false";
    return *this;
  }
  JsonText& null() {
    comma();
    out_ += "null";
    return *this;
  }
  // Pre: `json` is one whole JSON value.
  JsonText& raw(std::string_view json) {
    comma();
    out_ += json;
    return *this;
  }

 private:
  JsonText& open(char bracket) {
    comma();
    out_ += bracket;
    first_ = true;
    return *this;
  }
  JsonText& close(char bracket) {
    out_ += bracket;
    first_ = false;
    return *this;
  }
  // The comma before a value that is not the first of its object or array.
  void comma() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (!first_) out_ += ',';
    first_ = false;
  }
  void quoted(std::string_view text) {
    out_ += '"';
    for (const char ch : text) {
      const auto byte = static_cast<unsigned char>(ch);
      if (ch == '"' || ch == '\\') {
        out_ += '\\';
        out_ += ch;
      } else if (byte < 0x20) {
        static const char* const kHex = "0123456789abcdef";
        switch (ch) {
          case '\n':
            out_ += "\\n";
            break;
          case '\r':
            out_ += "\\r";
            break;
          case '\t':
            out_ += "\\t";
            break;
          case '\b':
            out_ += "\\b";
            break;
          case '\f':
            out_ += "\\f";
            break;
          default:
            out_ += "\\u00";
            out_ += kHex[byte >> 4];
            out_ += kHex[byte & 15];
        }
      } else {
        out_ += ch;
      }
    }
    out_ += '"';
  }

  std::string out_;
  bool first_ = true;
  bool after_key_ = false;
};

}  // namespace vur::server
