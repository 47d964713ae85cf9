// The text of a DOT graph as it is made: plain pieces, graph ids and quoted strings appended to
// one buffer, which the writer hands on whenever it has filled. Quoted strings go from CP866 to
// UTF-8 through a table of what each byte becomes, a whole string at a time.
//
// Thread safety: one DotText is used by one thread at a time; several may be filled at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace vur {

class DotText {
 public:
  DotText() = default;
  DotText(const DotText&) = delete;
  DotText& operator=(const DotText&) = delete;
  DotText(DotText&&) noexcept = default;
  DotText& operator=(DotText&&) noexcept = default;

  void append(std::string_view text) {
    if (text.empty()) return;  // an empty view may have no characters to copy from
    std::memcpy(room(text.size()), text.data(), text.size());
    size_ += text.size();
  }
  void append(char c) {
    *room(1) = c;
    ++size_;
  }
  // The letter and the number: "n12".
  void id(char prefix, std::uint32_t number);
  // The CP866 text as one DOT quoted string in UTF-8.
  void quoted(std::string_view cp866_text) {
    open_quote();
    quoted_part(cp866_text);
    close_quote();
  }
  // A quoted string made of several parts: the quote, the parts, the closing quote.
  void open_quote() { append('"'); }
  void quoted_part(std::string_view cp866_text);
  void close_quote() { append('"'); }

  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }

 private:
  // Where n more bytes may be written; the buffer grows when they do not fit.
  char* room(std::size_t n) {
    if (capacity_ - size_ < n) grow(n);
    return data_.get() + size_;
  }
  void grow(std::size_t n);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace vur
