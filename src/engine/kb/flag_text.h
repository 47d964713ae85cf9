// The text of a rule's kind, reversibility or polarity field. Nearly every rule holds one of a
// dozen known texts, so the field is one pointer into a shared table of them; any other text
// read from a file is kept on the heap, so that the file still saves back as it was read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace vur {

class FlagText {
 public:
  FlagText() noexcept : bits_(known_bits(&known_texts()[0])) {}
  FlagText(const char* text) : bits_(make(text)) {}         // NOLINT: reads like a string
  FlagText(std::string_view text) : bits_(make(text)) {}    // NOLINT
  FlagText(const std::string& text) : bits_(make(text)) {}  // NOLINT
  FlagText(std::string&& text);                             // NOLINT

  FlagText(const FlagText& other) : bits_(other.copied_bits()) {}
  FlagText(FlagText&& other) noexcept : bits_(other.bits_) { other.bits_ = empty_bits(); }
  FlagText& operator=(const FlagText& other) {
    if (this != &other) replace(other.copied_bits());
    return *this;
  }
  FlagText& operator=(FlagText&& other) noexcept {
    if (this != &other) {
      replace(other.bits_);
      other.bits_ = empty_bits();
    }
    return *this;
  }
  ~FlagText() {
    if (owned()) delete text();
  }

  const std::string& str() const noexcept { return *text(); }
  operator const std::string&() const noexcept { return *text(); }  // NOLINT: reads like a string

  bool empty() const noexcept { return text()->empty(); }
  std::size_t size() const noexcept { return text()->size(); }
  const char* data() const noexcept { return text()->data(); }
  const char* c_str() const noexcept { return text()->c_str(); }
  char operator[](std::size_t i) const noexcept { return (*text())[i]; }
  auto begin() const noexcept { return text()->begin(); }
  auto end() const noexcept { return text()->end(); }

  // Whether the text is one of the known ones, held without a heap copy.
  bool known() const noexcept { return !owned(); }
  // The known text equal to text; the empty text when there is none.
  static FlagText known_only(std::string_view text) noexcept {
    const std::string* known = find_known(text);
    return FlagText(known_bits(known ? known : &known_texts()[0]));
  }

  friend bool operator==(const FlagText& a, const FlagText& b) noexcept {
    return a.text() == b.text() || *a.text() == *b.text();
  }
  // Exact overloads, so that comparing with a literal or a string converts nothing.
  friend bool operator==(const FlagText& a, std::string_view b) noexcept { return *a.text() == b; }
  friend bool operator==(const FlagText& a, const std::string& b) noexcept {
    return *a.text() == b;
  }
  friend bool operator==(const FlagText& a, const char* b) noexcept { return *a.text() == b; }

 private:
  // The text's address, its lowest bit set when the text is a heap copy of this field's own: no
  // string's address is odd, and telling the two apart needs no look at the table of known texts.
  static constexpr std::uintptr_t kOwned = 1;
  static std::uintptr_t known_bits(const std::string* known) noexcept {
    return reinterpret_cast<std::uintptr_t>(known);
  }
  static std::uintptr_t owned_bits(const std::string* copy) noexcept {
    return reinterpret_cast<std::uintptr_t>(copy) | kOwned;
  }
  static std::uintptr_t empty_bits() noexcept { return known_bits(&known_texts()[0]); }
  explicit FlagText(std::uintptr_t bits) noexcept : bits_(bits) {}
  const std::string* text() const noexcept {
    return reinterpret_cast<const std::string*>(bits_ & ~kOwned);
  }
  std::uintptr_t copied_bits() const {
    return owned() ? owned_bits(new std::string(*text())) : bits_;
  }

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
  static std::uintptr_t make(std::string_view text);

  bool owned() const noexcept { return (bits_ & kOwned) != 0; }
  void replace(std::uintptr_t bits) noexcept {
    if (owned()) delete text();
    bits_ = bits;
  }

  std::uintptr_t bits_;
};

std::ostream& operator<<(std::ostream& out, const FlagText& flag);

}  // namespace vur
