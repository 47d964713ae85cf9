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
#include <cstring>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace vur {

class TextWriter;

class Text {
 public:
  Text() noexcept : bits_(uncounted_bits(kNothing.head)) {}
  Text(std::string_view text);                                     // NOLINT: reads like a string
  Text(const char* text) : Text(std::string_view(text)) {}         // NOLINT
  Text(const std::string& text) : Text(std::string_view(text)) {}  // NOLINT

  Text(const Text& other) noexcept : bits_(other.bits_) { retain(); }
  Text(Text&& other) noexcept : bits_(other.bits_) { other.reset_to_empty(); }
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

  void swap(Text& other) noexcept { std::swap(bits_, other.bits_); }

  // The same characters without a count in their block: valid only while a counted text of the
  // same block lives. For copies that many threads make of the texts of one shared rule set, which
  // outlives them, so that they do not all write to the same counters.
  static Text borrowed(const Text& text) noexcept { return Text(text.bits_ | kUncounted); }

  std::string_view view() const noexcept {
    const unsigned char* at = head();
    if (at[0] < kTwoByteHead) return {reinterpret_cast<const char*>(at + 1), at[0]};
    if (at[0] != kOwnHead)
      return {reinterpret_cast<const char*>(at + 2),
              (std::size_t{at[0] & 0x7Fu} << 8) | std::size_t{at[1]}};
    return {reinterpret_cast<const char*>(at + 1), own_size(at)};
  }
  operator std::string_view() const noexcept { return view(); }  // NOLINT: reads like a string
  std::string str() const { return std::string(view()); }
  explicit operator std::string() const { return str(); }

  bool empty() const noexcept { return head()[0] == 0; }
  std::size_t size() const noexcept { return view().size(); }
  const char* data() const noexcept { return view().data(); }
  char operator[](std::size_t i) const noexcept { return view()[i]; }
  const char* begin() const noexcept { return data(); }
  const char* end() const noexcept { return data() + size(); }

  friend bool operator==(const Text& a, const Text& b) noexcept {
    return ((a.bits_ ^ b.bits_) & ~kUncounted) == 0 || a.view() == b.view();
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
  static constexpr std::size_t kSharedBlockSize = std::size_t{1} << 16;
  // Longer texts are never put in a shared block.
  static constexpr std::size_t kLongestShared = kSharedBlockSize / 4;

 private:
  friend class TextWriter;
  // A text is one word: the address of its head, the bytes right before its characters, which
  // hold its length. A text of fewer than 128 bytes has a head of one byte, its length; a longer
  // one in a shared block a head of two, its length with the top bit of the first byte set; a
  // text in a block of its own the one byte kOwnHead, its length being in that block's header.
  // The top bit of the word is set for a text that counts in no block (the empty text, a text of
  // static storage, a borrowed one): no user-space address of a 64-bit system has it, so that an
  // owning text is a plain pointer into its block, as the leak checker expects.
  static_assert(sizeof(void*) == 8, "the top bit of an address is free on 64-bit systems only");
  static constexpr std::uintptr_t kUncounted = std::uintptr_t{1} << 63;
  static constexpr unsigned char kTwoByteHead = 0x80;
  static constexpr unsigned char kOwnHead = 0xFF;
  static constexpr std::size_t kLongestTwoByteHead = 0x7EFF;
  static_assert(kLongestShared <= kLongestTwoByteHead);

  // A block of its own: the count, the length, then the head right before the characters.
  struct OwnBlock {
    Block block;
    std::uint32_t size;
    unsigned char unused[3];
    unsigned char head;
  };
  static constexpr std::size_t kOwnHeaderSize = sizeof(OwnBlock);
  static_assert(offsetof(OwnBlock, head) + 1 == kOwnHeaderSize);

  // The empty text and the placeholder of an absent premise, which need no block.
  struct StaticText {
    unsigned char head[6];
  };
  static constexpr StaticText kNothing{{0}};
  static constexpr StaticText kEmptyWord{{5, 'e', 'm', 'p', 't', 'y'}};

  static std::uintptr_t counted_bits(const unsigned char* head) noexcept {
    return reinterpret_cast<std::uintptr_t>(head);
  }
  static std::uintptr_t uncounted_bits(const unsigned char* head) noexcept {
    return reinterpret_cast<std::uintptr_t>(head) | kUncounted;
  }
  explicit Text(std::uintptr_t bits) noexcept : bits_(bits) {}
  const unsigned char* head() const noexcept {
    return reinterpret_cast<const unsigned char*>(bits_ & ~kUncounted);
  }
  static std::size_t own_size(const unsigned char* head) noexcept {
    std::uint32_t size;
    std::memcpy(&size, head - kOwnHeaderSize + 1 + offsetof(OwnBlock, size), sizeof size);
    return size;
  }

  Block* block() const noexcept;
  void retain() const noexcept {
    if ((bits_ & kUncounted) == 0) block()->holders.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept;
  void reset_to_empty() noexcept { bits_ = uncounted_bits(kNothing.head); }

  std::uintptr_t bits_;
};
static_assert(sizeof(Text) == sizeof(void*), "a text is one word");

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
