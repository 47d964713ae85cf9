#include "cli/rule_set_model.h"

#include <functional>

namespace vur::cli {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr std::size_t kFirstSlots = 1024;

std::uint32_t hash_of(std::string_view text) {
  return static_cast<std::uint32_t>(std::hash<std::string_view>()(text));
}

}  // namespace

TextPool::TextPool() {
  slots_.assign(kFirstSlots, Slot{});
}

// Pre: slots is a power of two above twice the number of texts, so a free slot always exists.
void TextPool::grow(std::size_t slots) {
  std::vector<Slot> old(slots, Slot{});
  old.swap(slots_);
  const std::size_t mask = slots - 1;
  for (const Slot& slot : old) {
    if (slot.id_plus_one == 0) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].id_plus_one != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

std::string_view TextPool::store(std::string_view text) {
  if (text.size() > kBlockSize / 16) {
    // A long text gets a block of its own and leaves the current one open.
    blocks_.emplace_front(text);
    return blocks_.front();
  }
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < text.size()) {
    blocks_.emplace_back();
    blocks_.back().reserve(kBlockSize);
  }
  std::string& block = blocks_.back();
  const std::size_t at = block.size();
  block.append(text);  // within the reserved capacity: the block does not move
  return std::string_view(block).substr(at, text.size());
}

TextId TextPool::intern(std::string_view text) {
  const std::uint32_t hash = hash_of(text);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  for (; slots_[i].id_plus_one != 0; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.hash == hash && texts_[slot.id_plus_one - 1] == text) return slot.id_plus_one - 1;
  }
  const auto id = static_cast<TextId>(texts_.size());
  texts_.push_back(store(text));
  slots_[i] = {id + 1, hash};
  if (2 * texts_.size() > slots_.size()) grow(2 * slots_.size());
  return id;
}

}  // namespace vur::cli
