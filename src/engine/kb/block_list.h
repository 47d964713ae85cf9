// The storage of a table: records in blocks of fixed capacity, growing at either end. A record
// never moves while records are added or removed at the ends, and another list is joined on at
// the end by handing over its blocks, without touching a record: a file read in pieces on
// several threads is put together at the cost of a few pointers per piece.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace vur {

namespace block_list_detail {

// The blocks of a list in order, with room to grow at both ends: an array with free places before
// and after them, which an empty list does not allocate (a list in every table of every
// consultation would otherwise hold a deque's first node, empty as it mostly is), and whose
// places are found without the deque's arithmetic on every step of an iteration. Item must be
// trivially copyable.
template <class Item>
class Ends {
  static_assert(std::is_trivially_copyable_v<Item>);

 public:
  Ends() = default;
  Ends(const Ends&) = delete;
  Ends& operator=(const Ends&) = delete;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Item& operator[](std::size_t i) { return items_[first_ + i]; }
  const Item& operator[](std::size_t i) const { return items_[first_ + i]; }
  Item& front() { return items_[first_]; }
  Item& back() { return items_[first_ + size_ - 1]; }
  const Item& front() const { return items_[first_]; }
  const Item& back() const { return items_[first_ + size_ - 1]; }
  Item* begin() { return items_.get() + first_; }
  Item* end() { return begin() + size_; }
  const Item* begin() const { return items_.get() + first_; }
  const Item* end() const { return begin() + size_; }

  // Room for count more at the back, or one more at the front: after these, push_back (count
  // times) and push_front cannot fail.
  void reserve_back(std::size_t count = 1) {
    if (first_ + size_ + count > capacity_) regrow(count, false);
  }
  void reserve_front() {
    if (first_ == 0) regrow(1, true);
  }
  void push_back(const Item& item) {
    reserve_back();
    items_[first_ + size_++] = item;
  }
  void push_front(const Item& item) {
    reserve_front();
    --first_;
    ++size_;
    items_[first_] = item;
  }
  void pop_back() { --size_; }
  void pop_front() {
    ++first_;
    --size_;
  }
  void erase(std::size_t i) {
    Item* at = begin() + i;
    if (i < size_ / 2) {
      std::copy_backward(begin(), at, at + 1);
      ++first_;
    } else {
      std::copy(at + 1, end(), at);
    }
    --size_;
  }
  void append(const Ends& other) {
    reserve_back(other.size_);
    std::copy(other.begin(), other.end(), end());
    size_ += other.size_;
  }
  // Keeps the room it has.
  void clear() {
    size_ = 0;
    first_ = capacity_ / 2;
  }
  void swap(Ends& other) noexcept {
    items_.swap(other.items_);
    std::swap(capacity_, other.capacity_);
    std::swap(first_, other.first_);
    std::swap(size_, other.size_);
  }

 private:
  // Into an array of twice what is needed, the items in its middle (nearer the end that grows).
  void regrow(std::size_t more, bool at_front) {
    const std::size_t capacity = std::max<std::size_t>(4, 2 * (size_ + more));
    std::unique_ptr<Item[]> items(new Item[capacity]);
    const std::size_t spare = capacity - size_ - more;
    const std::size_t first = at_front ? more + spare / 2 : spare / 2;
    std::copy(begin(), end(), items.get() + first);
    items_ = std::move(items);
    capacity_ = capacity;
    first_ = first;
  }

  std::unique_ptr<Item[]> items_;
  std::size_t capacity_ = 0;
  std::size_t first_ = 0;
  std::size_t size_ = 0;
};

}  // namespace block_list_detail

template <class T>
class BlockList {
  struct Block {
    T* slots;
    std::uint32_t lo;  // the records are slots[lo, hi); a block in the list is never empty
    std::uint32_t hi;
    std::uint32_t capacity;
  };
  using Blocks = block_list_detail::Ends<Block>;

 public:
  // The first block of a list is small, so that the many small tables of many consultations hold
  // little; the next one holds about 8 KiB, and each further one twice the one beside it up to
  // about 64 KiB, so that a table of a million records (filled on several threads at once, all
  // taking their blocks from one heap) needs few allocations.
  static constexpr std::uint32_t kCapacity =
      static_cast<std::uint32_t>(std::max<std::size_t>(16, 8192 / sizeof(T)));
  static constexpr std::uint32_t kFirstCapacity = 16;
  static constexpr std::uint32_t kLargestCapacity =
      static_cast<std::uint32_t>(std::max<std::size_t>(kCapacity, 65536 / sizeof(T)));

  class const_iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    reference operator*() const { return (*blocks_)[block_].slots[slot_]; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      if (++slot_ == (*blocks_)[block_].hi) {
        ++block_;
        slot_ = block_ < blocks_->size() ? (*blocks_)[block_].lo : 0;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    const_iterator& operator--() {
      if (block_ == blocks_->size() || slot_ == (*blocks_)[block_].lo) {
        --block_;
        slot_ = (*blocks_)[block_].hi - 1;
      } else {
        --slot_;
      }
      return *this;
    }
    const_iterator operator--(int) {
      const_iterator before = *this;
      --*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.block_ == b.block_ && a.slot_ == b.slot_;
    }

   private:
    friend class BlockList;
    const_iterator(const Blocks* blocks, std::size_t block, std::uint32_t slot)
        : blocks_(blocks), block_(block), slot_(slot) {}
    const Blocks* blocks_ = nullptr;
    std::size_t block_ = 0;
    std::uint32_t slot_ = 0;
  };

  BlockList() = default;
  BlockList(const BlockList& other) {
    for (const T& record : other) emplace_back(record);
  }
  // An empty list allocates nothing, so that a move cannot fail.
  BlockList(BlockList&& other) noexcept { swap(other); }
  BlockList& operator=(const BlockList& other) {
    if (this != &other) {
      BlockList copy(other);
      swap(copy);
    }
    return *this;
  }
  // Emptied, then swapped: no new list is made, so nothing is allocated.
  BlockList& operator=(BlockList&& other) noexcept {
    if (this != &other) {
      clear();
      swap(other);
    }
    return *this;
  }
  ~BlockList() {
    clear();
    if (spare_) std::allocator<T>().deallocate(spare_, spare_capacity_);
  }

  void swap(BlockList& other) noexcept {
    blocks_.swap(other.blocks_);
    std::swap(size_, other.size_);
    std::swap(spare_, other.spare_);
    std::swap(spare_capacity_, other.spare_capacity_);
    changed();
    other.changed();
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const_iterator begin() const {
    return blocks_.empty() ? end() : const_iterator(&blocks_, 0, blocks_.front().lo);
  }
  const_iterator end() const { return const_iterator(&blocks_, blocks_.size(), 0); }
  const T& front() const { return blocks_.front().slots[blocks_.front().lo]; }
  const T& back() const { return blocks_.back().slots[blocks_.back().hi - 1]; }

  const T& operator[](std::size_t i) const { return *iterator_at(i); }

  // The record at index i, end() for size(). Safe on several threads at once, as every other
  // const member, while nobody changes the list.
  const_iterator iterator_at(std::size_t i) const {
    if (i >= size_) return end();
    if (blocks_.size() == 1)
      return const_iterator(&blocks_, 0, blocks_.front().lo + static_cast<std::uint32_t>(i));
    const std::vector<std::size_t>& starts = block_starts();
    const std::size_t block =
        static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), i) -
                                 starts.begin()) -
        1;
    return const_iterator(&blocks_, block,
                          blocks_[block].lo + static_cast<std::uint32_t>(i - starts[block]));
  }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (blocks_.empty() || blocks_.back().hi == blocks_.back().capacity) {
      blocks_.reserve_back();  // so that the new block cannot be lost
      blocks_.push_back(
          new_block(next_capacity(blocks_.empty() ? nullptr : &blocks_.back()), false));
    }
    Block& b = blocks_.back();
    T* record = construct(b, b.hi, std::forward<Args>(args)...);
    ++b.hi;
    grown();
    return *record;
  }

  template <class... Args>
  T& emplace_front(Args&&... args) {
    if (blocks_.empty() || blocks_.front().lo == 0) {
      blocks_.reserve_front();
      blocks_.push_front(
          new_block(next_capacity(blocks_.empty() ? nullptr : &blocks_.front()), true));
    }
    Block& b = blocks_.front();
    T* record = construct(b, b.lo - 1, std::forward<Args>(args)...);
    --b.lo;
    grown();
    return *record;
  }

  void pop_back() {
    Block& b = blocks_.back();
    b.slots[--b.hi].~T();
    if (b.lo == b.hi) {
      free_block(b);
      blocks_.pop_back();
    }
    shrunk();
  }

  // Takes the record out of the list and hands it back.
  T extract(const_iterator at) {
    T record = std::move(blocks_[at.block_].slots[at.slot_]);
    erase(at);
    return record;
  }

  // As with a deque, erasing the first or the last record leaves every other one where it is;
  // elsewhere the shorter side of the record's block moves up.
  void erase(const_iterator at) {
    Block& b = blocks_[at.block_];
    T* slots = b.slots;
    const std::uint32_t slot = at.slot_;
    if (slot - b.lo < b.hi - 1 - slot) {
      std::move_backward(slots + b.lo, slots + slot, slots + slot + 1);
      slots[b.lo++].~T();
    } else {
      std::move(slots + slot + 1, slots + b.hi, slots + slot);
      slots[--b.hi].~T();
    }
    if (b.lo == b.hi) {
      free_block(b);
      blocks_.erase(at.block_);
    }
    shrunk();
  }

  void clear() {
    for (Block& b : blocks_) {
      std::destroy(b.slots + b.lo, b.slots + b.hi);
      free_block(b);
    }
    blocks_.clear();
    size_ = 0;
    changed();
  }

  // Joins the records of other on at the end, in their order; other is left empty.
  void splice_back(BlockList&& other) {
    if (this == &other || other.empty()) return;
    blocks_.append(other.blocks_);
    size_ += other.size_;
    other.blocks_.clear();
    other.size_ = 0;
    other.changed();
    changed();
  }

 private:
  // The capacity of a new block at the end where beside is (null: the list is empty).
  static std::uint32_t next_capacity(const Block* beside) {
    if (!beside) return kFirstCapacity;
    if (beside->capacity < kCapacity) return kCapacity;
    return std::min(2 * beside->capacity, kLargestCapacity);
  }
  // A block to fill from its end (at_front) or from its start. The largest block emptied is
  // kept for the next one needed, whatever its size, so that a table filled and emptied over and
  // over (a stack at a block's edge, say) allocates nothing after the first time.
  Block new_block(std::uint32_t capacity, bool at_front) {
    T* slots = nullptr;
    if (spare_) {
      slots = std::exchange(spare_, nullptr);
      capacity = spare_capacity_;
    } else {
      slots = std::allocator<T>().allocate(capacity);
    }
    const std::uint32_t at = at_front ? capacity : 0;
    return Block{slots, at, at, capacity};
  }
  void free_block(Block& b) {
    if (spare_ && spare_capacity_ >= b.capacity) {
      std::allocator<T>().deallocate(b.slots, b.capacity);
      return;
    }
    if (spare_) std::allocator<T>().deallocate(spare_, spare_capacity_);
    spare_ = b.slots;
    spare_capacity_ = b.capacity;
  }

  // Builds the record in slot; a block that stays empty because the building failed is taken
  // out again.
  template <class... Args>
  T* construct(Block& b, std::uint32_t slot, Args&&... args) {
    try {
      if constexpr (std::is_constructible_v<T, Args&&...>)
        return ::new (static_cast<void*>(b.slots + slot)) T(std::forward<Args>(args)...);
      else
        return ::new (static_cast<void*>(b.slots + slot)) T{std::forward<Args>(args)...};
    } catch (...) {
      if (b.lo == b.hi) {
        free_block(b);
        if (&b == &blocks_.back())
          blocks_.pop_back();
        else
          blocks_.pop_front();
      }
      throw;
    }
  }
  void grown() {
    ++size_;
    changed();
  }
  void shrunk() {
    --size_;
    changed();
  }
  void changed() { starts_fresh_.store(false, std::memory_order_relaxed); }

  // The index of each block's first record, made when first needed after a change.
  const std::vector<std::size_t>& block_starts() const {
    if (!starts_fresh_.load(std::memory_order_acquire)) {
      std::lock_guard<std::mutex> lock(starts_mutex_);
      if (!starts_fresh_.load(std::memory_order_relaxed)) {
        starts_.clear();
        starts_.reserve(blocks_.size());
        std::size_t start = 0;
        for (const Block& b : blocks_) {
          starts_.push_back(start);
          start += b.hi - b.lo;
        }
        starts_fresh_.store(true, std::memory_order_release);
      }
    }
    return starts_;
  }

  Blocks blocks_;
  std::size_t size_ = 0;
  T* spare_ = nullptr;
  std::uint32_t spare_capacity_ = 0;
  mutable std::vector<std::size_t> starts_;
  mutable std::atomic<bool> starts_fresh_{false};
  mutable std::mutex starts_mutex_;
};

}  // namespace vur
