/*
 * Keeps texts in counted blocks of two kinds: one allocation for a single text, or a 64 KiB block
 * that a TextWriter fills with many. The first head byte tells the kind, and from it block() finds
 * the counter that release() lowers; whoever brings it to zero frees the block with the call that
 * matches its allocation.
 */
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

}  // namespace

Text::Text(std::string_view text) : Text() {
  if (text.empty()) return;
  if (text == kEmptyPlaceholder) {
    bits_ = uncounted_bits(kEmptyWord.head);
    return;
  }
  const std::uint32_t size = checked_size(text.size());
  void* memory = ::operator new(kOwnHeaderSize + size);
  // The count starts at 1 for the Text under construction, so no retain() follows.
  auto* own = ::new (memory) OwnBlock{{1}, size, {}, kOwnHead};
  std::memcpy(static_cast<char*>(memory) + kOwnHeaderSize, text.data(), size);
  bits_ = counted_bits(&own->head);
}

Text::Block* Text::block() const noexcept {
  const unsigned char* at = head();
  if (at[0] == kOwnHead)
    return &reinterpret_cast<OwnBlock*>(const_cast<unsigned char*>(at) - kOwnHeaderSize + 1)->block;
  // A shared block is aligned to its own size, so clearing the low 16 bits gives its start:
  // 0x51234 becomes 0x50000.
  const auto address = reinterpret_cast<std::uintptr_t>(at);
  return reinterpret_cast<Block*>(address & ~(std::uintptr_t{kSharedBlockSize} - 1));
}

void Text::release() noexcept {
  if ((bits_ & kUncounted) != 0) return;
  // Read before the count drops, since the head lies in the block that may then be freed.
  const bool own = head()[0] == kOwnHead;
  Block* home = block();
  if (home->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    home->~Block();
    if (own)
      ::operator delete(home);
    else
      std::free(home);
  }
  reset_to_empty();
}

std::ostream& operator<<(std::ostream& out, const Text& text) {
  return out << text.view();
}

Text TextWriter::make(std::string_view text) {
  if (text.empty() || text == kEmptyPlaceholder) return Text(text);
  // A text that would fill most of a block gets one of its own.
  if (text.size() > Text::kLongestShared) return Text(text);
  const std::size_t head = text.size() < Text::kTwoByteHead ? 1 : 2;
  if (!block_ || used_ + head + text.size() > Text::kSharedBlockSize) {
    retire();
    void* memory = std::aligned_alloc(Text::kSharedBlockSize, Text::kSharedBlockSize);
    if (!memory) throw std::bad_alloc();
    block_ = ::new (memory) Text::Block{kAdvance};
    used_ = kHeader;
    handed_out_ = 0;
  }
  auto* at = reinterpret_cast<unsigned char*>(block_) + used_;
  if (head == 1) {
    at[0] = static_cast<unsigned char>(text.size());
  } else {
    // A length of 300 is stored as 0x81, 0x2C, and view() reads back (1 << 8) | 44. The length
    // limit above keeps this byte at 0xC0 or less, so it cannot be taken for kOwnHead.
    at[0] = static_cast<unsigned char>(Text::kTwoByteHead | (text.size() >> 8));
    at[1] = static_cast<unsigned char>(text.size() & 0xFF);
  }
  std::memcpy(at + head, text.data(), text.size());
  used_ += head + text.size();
  // The new text takes over one count of the advance, so nothing is incremented.
  ++handed_out_;
  return Text(Text::counted_bits(at));
}

void TextWriter::retire() noexcept {
  if (!block_) return;
  Text::Block* block = block_;
  block_ = nullptr;
  // With three texts handed out, kAdvance - 3 is given back; if the count held exactly that, all
  // three are already gone and the block is freed here.
  if (block->holders.fetch_sub(kAdvance - handed_out_, std::memory_order_acq_rel) ==
      kAdvance - handed_out_) {
    block->~Block();
    std::free(block);
  }
}

}  // namespace vur
