// The text of a rule's kind, reversibility or polarity field. Nearly every rule holds one of a
// dozen known texts, so the field is one pointer into a shared table of them; any other text
// read from a file is kept on the heap, so that the file still saves back as it was read.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace vur {

class FlagText {
 public:
  FlagText() noexcept : text_(&known_texts()[0]) {}
  FlagText(const char* text) : text_(make(text)) {}         // NOLINT: reads like a string
  FlagText(std::string_view text) : text_(make(text)) {}    // NOLINT
  FlagText(const std::string& text) : text_(make(text)) {}  // NOLINT
  FlagText(std::string&& text);                             // NOLINT

  FlagText(const FlagText& other)
      : text_(other.owned() ? new std::string(*other.text_) : other.text_) {}
  FlagText(FlagText&& other) noexcept : text_(other.text_) { other.text_ = &known_texts()[0]; }
  FlagText& operator=(const FlagText& other) {
    if (this != &other) replace(other.owned() ? new std::string(*other.text_) : other.text_);
    return *this;
  }
  FlagText& operator=(FlagText&& other) noexcept {
    if (this != &other) {
      replace(other.text_);
      other.text_ = &known_texts()[0];
    }
    return *this;
  }
  ~FlagText() {
    if (owned()) delete text_;
  }

  const std::string& str() const noexcept { return *text_; }
  operator const std::string&() const noexcept { return *text_; }  // NOLINT: reads like a string

  bool empty() const noexcept { return text_->empty(); }
  std::size_t size() const noexcept { return text_->size(); }
  const char* data() const noexcept { return text_->data(); }
  const char* c_str() const noexcept { return text_->c_str(); }
  char operator[](std::size_t i) const noexcept { return (*text_)[i]; }
  auto begin() const noexcept { return text_->begin(); }
  auto end() const noexcept { return text_->end(); }

  // Whether the text is one of the known ones, held without a heap copy.
  bool known() const noexcept { return !owned(); }
  // The known text equal to text; the empty text when there is none.
  static FlagText known_only(std::string_view text) noexcept {
    const std::string* known = find_known(text);
    return FlagText(known ? known : &known_texts()[0]);
  }

  friend bool operator==(const FlagText& a, const FlagText& b) noexcept {
    return a.text_ == b.text_ || *a.text_ == *b.text_;
  }
  // Exact overloads, so that comparing with a literal or a string converts nothing.
  friend bool operator==(const FlagText& a, std::string_view b) noexcept { return *a.text_ == b; }
  friend bool operator==(const FlagText& a, const std::string& b) noexcept { return *a.text_ == b; }
  friend bool operator==(const FlagText& a, const char* b) noexcept { return *a.text_ == b; }

 private:
  explicit FlagText(const std::string* known) noexcept : text_(known) {}

  // The known texts; the first one is the empty text of a field not yet filled.
  static constexpr std::size_t kKnownCount = 12;
  static const std::array<std::string, kKnownCount>& known_texts() noexcept {
    // "\xA4" and "\xAD" are the CP866 letters of the reversibility flags.
    static const std::array<std::string, kKnownCount> texts{
        "", "s", "a", "o", "f", "\xA4", "\xAD", "r", "n", "pos", "neg", "empty"};
    return texts;
  }
  // The known text equal to text, null when there is none.
  static const std::string* find_known(std::string_view text) noexcept;

  // The known text equal to text, or a new heap copy of it.
  static const std::string* make(std::string_view text);

  bool owned() const noexcept {
    const auto& known = known_texts();
    const std::less<const std::string*> before;
    return before(text_, known.data()) || !before(text_, known.data() + known.size());
  }
  void replace(const std::string* text) noexcept {
    if (owned()) delete text_;
    text_ = text;
  }

  const std::string* text_;
};

std::ostream& operator<<(std::ostream& out, const FlagText& flag);

}  // namespace vur
