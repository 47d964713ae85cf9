// The few members of a reply the load generator needs (the consultation's id, status and step,
// and what its open need asks), read straight from the reply's text. The whole text is still
// checked to be one well-formed JSON object; only no document is built, which on the
// generator's side cost more than the rest of an exchange.
#pragma once

#include <cctype>
#include <optional>
#include <string_view>

namespace vur::bench {

struct ReplyFields {
  std::string_view id;
  std::string_view status;  // of the consultation: "open", "finished", ...
  std::optional<long long> step;
  std::string_view type;       // of the reply itself: "error" for an error
  std::string_view need_type;  // "question", "variable", "formula_done"; empty without a need
  std::string_view need_key;   // the question's node or the variable's name
};

class ReplyReader {
 public:
  // None when `text` is not one JSON object, or when a member read here holds an escaped
  // string (the generator then reads the reply as a document).
  static std::optional<ReplyFields> read(std::string_view text) {
    ReplyReader r(text);
    ReplyFields fields;
    r.space();
    if (!r.object([&](std::string_view key) { return r.top_member(key, fields); })) return {};
    r.space();
    if (r.at_ != r.text_.size()) return {};
    return fields;
  }

 private:
  explicit ReplyReader(std::string_view text) : text_(text) {}

  bool top_member(std::string_view key, ReplyFields& f) {
    if (key == "id") return plain_string(f.id);
    // An error's "status" is its HTTP status, a number.
    if (key == "status" && peek() == '"') return plain_string(f.status);
    if (key == "type") return plain_string(f.type);
    if (key == "step") return integer(f.step);
    if (key == "need" && peek() == '{')
      return object([&](std::string_view member) {
        if (member == "type") return plain_string(f.need_type);
        if (member == "node" || member == "name") return plain_string(f.need_key);
        return value();
      });
    return value();
  }

  // `member` reads each member's value, the reader standing after the colon.
  template <class Member>
  bool object(Member member) {
    if (!take('{')) return false;
    space();
    if (take('}')) return true;
    for (;;) {
      std::string_view key;
      if (!plain_string(key)) return false;
      space();
      if (!take(':')) return false;
      space();
      if (!member(key)) return false;
      space();
      if (take('}')) return true;
      if (!take(',')) return false;
      space();
    }
  }

  bool value() {
    switch (peek()) {
      case '{':
        return object([&](std::string_view) { return value(); });
      case '[': {
        ++at_;
        space();
        if (take(']')) return true;
        for (;;) {
          if (!value()) return false;
          space();
          if (take(']')) return true;
          if (!take(',')) return false;
          space();
        }
      }
      case '"':
        return any_string();
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
      default:
        return number();
    }
  }

  // A string without escapes, as it stands in the text.
  bool plain_string(std::string_view& out) {
    const std::size_t start = at_;
    if (!any_string()) return false;
    out = text_.substr(start + 1, at_ - start - 2);
    return out.find('\\') == std::string_view::npos;
  }

  bool any_string() {
    if (!take('"')) return false;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c == '\\') {
        if (at_ >= text_.size()) return false;
        const char e = text_[at_++];
        if (e == 'u') {
          for (int i = 0; i < 4; ++i)
            if (at_ >= text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[at_++])))
              return false;
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
          return false;
        }
      }
    }
    return false;
  }

  bool integer(std::optional<long long>& out) {
    const std::size_t start = at_;
    if (!number()) return false;
    const std::string_view digits = text_.substr(start, at_ - start);
    if (digits.find_first_of(".eE") != std::string_view::npos) return false;
    long long n = 0;
    for (char c : digits.substr(digits.front() == '-' ? 1 : 0)) n = n * 10 + (c - '0');
    out = digits.front() == '-' ? -n : n;
    return true;
  }

  bool number() {
    const std::size_t start = at_;
    take('-');
    if (!digits()) return false;
    if (take('.') && !digits()) return false;
    if (peek() == 'e' || peek() == 'E') {
      ++at_;
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    return at_ > start;
  }

  bool digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  bool word(std::string_view w) {
    if (text_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }

  void space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
      ++at_;
  }
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool take(char c) {
    if (peek() != c) return false;
    ++at_;
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace vur::bench
