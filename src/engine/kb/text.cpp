#include "engine/kb/text.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

namespace vur {

namespace {

constexpr std::size_t kHeader = sizeof(Text::Block);

// The placeholder of an absent premise stands in nearly every simple rule; it needs no block.
constexpr std::string_view kEmptyPlaceholder = "empty";

std::uint32_t checked_size(std::size_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("text too long");
  return static_cast<std::uint32_t>(size);
}

Text::Block* new_block(void* memory, std::size_t holders) {
  return ::new (memory) Text::Block{holders};
}

void free_block(Text::Block* block, Text::Home home) noexcept {
  block->~Block();
  if (home == Text::Home::shared)
    std::free(block);
  else
    ::operator delete(block);
}

}  // namespace

Text::Text(std::string_view text) {
  if (text.empty()) return;
  if (text == kEmptyPlaceholder) {
    data_ = kEmptyPlaceholder.data();
    size_ = static_cast<std::uint32_t>(kEmptyPlaceholder.size());
    return;
  }
  const std::uint32_t size = checked_size(text.size());
  void* memory = ::operator new(kHeader + size);
  new_block(memory, 1);
  char* characters = static_cast<char*>(memory) + kHeader;
  std::memcpy(characters, text.data(), size);
  data_ = characters;
  size_ = size;
  home_ = Home::own;
}

Text::Block* Text::block() const noexcept {
  if (home_ == Home::own) return reinterpret_cast<Block*>(const_cast<char*>(data_) - kHeader);
  const auto address = reinterpret_cast<std::uintptr_t>(data_);
  return reinterpret_cast<Block*>(address & ~(std::uintptr_t{kSharedBlockSize} - 1));
}

void Text::release() noexcept {
  if (home_ == Home::none) return;
  Block* home = block();
  if (home->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) free_block(home, home_);
  reset_to_empty();
}

std::ostream& operator<<(std::ostream& out, const Text& text) {
  return out << text.view();
}

Text TextWriter::make(std::string_view text) {
  if (text.empty() || text == kEmptyPlaceholder) return Text(text);
  // A text that would fill most of a block gets one of its own.
  if (text.size() > Text::kSharedBlockSize / 4) return Text(text);
  if (!block_ || used_ + text.size() > Text::kSharedBlockSize) {
    retire();
    void* memory = std::aligned_alloc(Text::kSharedBlockSize, Text::kSharedBlockSize);
    if (!memory) throw std::bad_alloc();
    block_ = new_block(memory, kAdvance);
    used_ = kHeader;
    handed_out_ = 0;
  }
  char* characters = reinterpret_cast<char*>(block_) + used_;
  std::memcpy(characters, text.data(), text.size());
  used_ += text.size();
  ++handed_out_;
  return Text(characters, static_cast<std::uint32_t>(text.size()), Text::Home::shared);
}

void TextWriter::retire() noexcept {
  if (!block_) return;
  Text::Block* block = block_;
  block_ = nullptr;
  if (block->holders.fetch_sub(kAdvance - handed_out_, std::memory_order_acq_rel) ==
      kAdvance - handed_out_)
    free_block(block, Text::Home::shared);
}

}  // namespace vur
