// The text of a node, a premise or a definition: immutable, and shared rather than copied. A
// rule set read from a file keeps its texts side by side in large blocks (one allocation for
// thousands of texts); any other text has a small block of its own. Every Text holding a block
// counts in it, and the last one gone frees it, so a Text is as safe to copy and keep as a
// std::string, and a copy costs one counter increment.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace vur {

class TextWriter;

class Text {
 public:
  Text() noexcept = default;
  Text(std::string_view text);                                     // NOLINT: reads like a string
  Text(const char* text) : Text(std::string_view(text)) {}         // NOLINT
  Text(const std::string& text) : Text(std::string_view(text)) {}  // NOLINT

  Text(const Text& other) noexcept : data_(other.data_), size_(other.size_), home_(other.home_) {
    retain();
  }
  Text(Text&& other) noexcept : data_(other.data_), size_(other.size_), home_(other.home_) {
    other.reset_to_empty();
  }
  Text& operator=(const Text& other) noexcept {
    Text copy(other);
    swap(copy);
    return *this;
  }
  Text& operator=(Text&& other) noexcept {
    Text moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~Text() { release(); }

  void swap(Text& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(home_, other.home_);
  }

  // The same characters without a count in their block: valid only while a counted text of the
  // same block lives. For copies that many threads make of the texts of one shared rule set, which
  // outlives them, so that they do not all write to the same counters.
  static Text borrowed(const Text& text) noexcept {
    return Text(text.data_, text.size_, Home::none);
  }

  std::string_view view() const noexcept { return {data_, size_}; }
  operator std::string_view() const noexcept { return view(); }  // NOLINT: reads like a string
  std::string str() const { return std::string(view()); }
  explicit operator std::string() const { return str(); }

  bool empty() const noexcept { return size_ == 0; }
  std::size_t size() const noexcept { return size_; }
  const char* data() const noexcept { return data_; }
  char operator[](std::size_t i) const noexcept { return data_[i]; }
  const char* begin() const noexcept { return data_; }
  const char* end() const noexcept { return data_ + size_; }

  friend bool operator==(const Text& a, const Text& b) noexcept {
    return a.size_ == b.size_ && (a.data_ == b.data_ || a.view() == b.view());
  }
  // Exact overloads, so that comparing with a literal or a string converts nothing.
  friend bool operator==(const Text& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const Text& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const Text& a, const char* b) noexcept { return a.view() == b; }
  friend std::strong_ordering operator<=>(const Text& a, const Text& b) noexcept {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const Text& a, std::string_view b) noexcept {
    return a.view() <=> b;
  }

  // Joined with other texts as a std::string is. Found only beside a Text, so that they add
  // nothing to the joining of other strings.
  friend std::string operator+(std::string&& a, const Text& b) {
    a.append(b.view());
    return std::move(a);
  }
  friend std::string operator+(const std::string& a, const Text& b) { return std::string(a) + b; }
  friend std::string operator+(const char* a, const Text& b) { return std::string(a) + b; }
  friend std::string operator+(const Text& a, std::string_view b) {
    std::string out(a.view());
    out.append(b);
    return out;
  }
  friend std::string operator+(const Text& a, const std::string& b) {
    return a + std::string_view(b);
  }
  friend std::string operator+(const Text& a, const char* b) { return a + std::string_view(b); }
  friend std::string operator+(const Text& a, const Text& b) { return a + b.view(); }
  friend std::string operator+(const Text& a, char b) {
    std::string out(a.view());
    out += b;
    return out;
  }

  // The block a text lives in, as the counting needs it; public for the writer only.
  struct Block {
    std::atomic<std::size_t> holders;
  };
  enum class Home : std::uint32_t {
    none,    // no block: the empty text, or a text of static storage
    own,     // a block of its own, right before the characters
    shared,  // a large block shared with other texts, found by the alignment of its address
  };
  static constexpr std::size_t kSharedBlockSize = std::size_t{1} << 16;

 private:
  friend class TextWriter;
  // A text the writer has already counted in its block.
  Text(const char* data, std::uint32_t size, Home home) noexcept
      : data_(data), size_(size), home_(home) {}

  Block* block() const noexcept;
  void retain() const noexcept {
    if (home_ != Home::none) block()->holders.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept;
  void reset_to_empty() noexcept {
    data_ = "";
    size_ = 0;
    home_ = Home::none;
  }

  const char* data_ = "";
  std::uint32_t size_ = 0;
  Home home_ = Home::none;
};

std::ostream& operator<<(std::ostream& out, const Text& text);

// Makes the texts of one reader, side by side in shared blocks. Not for use on several threads
// at once; the texts it made may go to any thread.
class TextWriter {
 public:
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  ~TextWriter() { retire(); }

  Text make(std::string_view text);

 private:
  // While a block is being filled it holds a large advance on its count, so that a text made
  // from it and dropped at once cannot free it; the unused part is given back when it is retired.
  static constexpr std::size_t kAdvance = std::size_t{1} << 40;
  void retire() noexcept;

  Text::Block* block_ = nullptr;
  std::size_t used_ = 0;
  std::size_t handed_out_ = 0;
};

}  // namespace vur

template <>
struct std::hash<vur::Text> {
  std::size_t operator()(const vur::Text& text) const noexcept {
    return std::hash<std::string_view>{}(text.view());
  }
};
