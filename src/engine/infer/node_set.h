// Containers keyed by node id for what a consultation keeps per node: the nodes on its chain and
// the answers it has recorded. Sparse ones (open addressing) are sized by what they hold, for the
// many consultations of a shared rule set; dense ones are arrays over every node of the index,
// a little faster, for the one consultation of a program.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/kb/rule_index.h"

namespace vur {

namespace detail {
inline std::size_t node_slot(NodeId node, std::size_t mask) {
  return (static_cast<std::size_t>(node) * 0x9E3779B97F4A7C15ull >> 32) & mask;
}
}  // namespace detail

// A set of node ids with removal (linear probing, removal by shifting back).
class NodeSet {
 public:
  // Dense over nodes [0, count) from now on; count 0 makes it sparse again.
  void make_dense(std::size_t count) {
    clear();
    flags_.assign(count, 0);
  }
  // False when the node was in the set already.
  bool insert(NodeId node) {
    if (!flags_.empty()) {
      if (flags_[node]) return false;
      flags_[node] = 1;
      ++size_;
      return true;
    }
    if ((size_ + 1) * 2 > slots_.size()) grow();
    std::size_t i = detail::node_slot(node, mask());
    for (; slots_[i] != kNoNode; i = (i + 1) & mask())
      if (slots_[i] == node) return false;
    slots_[i] = node;
    ++size_;
    return true;
  }
  void erase(NodeId node) {
    if (!flags_.empty()) {
      size_ -= flags_[node];
      flags_[node] = 0;
      return;
    }
    if (slots_.empty()) return;
    std::size_t i = detail::node_slot(node, mask());
    for (; slots_[i] != node; i = (i + 1) & mask())
      if (slots_[i] == kNoNode) return;
    // Moves back every later entry of the run that may sit in the freed slot.
    for (std::size_t j = (i + 1) & mask(); slots_[j] != kNoNode; j = (j + 1) & mask()) {
      const std::size_t home = detail::node_slot(slots_[j], mask());
      if (((j - home) & mask()) >= ((j - i) & mask())) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = kNoNode;
    --size_;
  }
  void clear() {
    if (size_ == 0) return;
    slots_.assign(slots_.size(), kNoNode);
    flags_.assign(flags_.size(), 0);
    size_ = 0;
  }
  std::size_t size() const { return size_; }
  std::size_t memory_bytes() const {
    return slots_.capacity() * sizeof(NodeId) + flags_.capacity();
  }

 private:
  std::size_t mask() const { return slots_.size() - 1; }
  void grow() {
    std::vector<NodeId> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, kNoNode);
    size_ = 0;
    for (NodeId node : old)
      if (node != kNoNode) insert(node);
  }

  std::vector<NodeId> slots_;
  std::vector<std::uint8_t> flags_;  // dense: one per node
  std::size_t size_ = 0;
};

// A value for each of some node ids; entries are only added, or all cleared.
class NodeValues {
 public:
  // Dense over nodes [0, count) from now on; count 0 makes it sparse again.
  void make_dense(std::size_t count) {
    clear();
    dense_.assign(count, kAbsent);
  }
  // The value of the node, or null.
  const double* find(NodeId node) const {
    if (!dense_.empty()) return absent(dense_[node]) ? nullptr : &dense_[node];
    if (slots_.empty()) return nullptr;
    for (std::size_t i = detail::node_slot(node, mask()); slots_[i].node != kNoNode;
         i = (i + 1) & mask())
      if (slots_[i].node == node) return &slots_[i].value;
    return nullptr;
  }
  // Starts fetching where find looks for the node, for a find soon after.
  void prefetch(NodeId node) const {
    if (!dense_.empty()) __builtin_prefetch(&dense_[node]);
  }
  // Keeps the value already there, if any.
  void insert(NodeId node, double value) {
    if (!dense_.empty()) {
      // The one value that reads as absent is kept as another NaN.
      if (absent(dense_[node]))
        dense_[node] = absent(value) ? std::numeric_limits<double>::quiet_NaN() : value;
      return;
    }
    if ((size_ + 1) * 2 > slots_.size()) grow();
    std::size_t i = detail::node_slot(node, mask());
    for (; slots_[i].node != kNoNode; i = (i + 1) & mask())
      if (slots_[i].node == node) return;
    slots_[i] = Slot{node, value};
    ++size_;
  }
  void clear() {
    if (!dense_.empty()) dense_.assign(dense_.size(), kAbsent);
    if (size_ == 0) return;
    slots_.assign(slots_.size(), Slot{});
    size_ = 0;
  }
  std::size_t memory_bytes() const {
    return slots_.capacity() * sizeof(Slot) + dense_.capacity() * sizeof(double);
  }

 private:
  struct Slot {
    NodeId node = kNoNode;
    double value = 0;
  };
  std::size_t mask() const { return slots_.size() - 1; }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    size_ = 0;
    for (const Slot& slot : old)
      if (slot.node != kNoNode) insert(slot.node, slot.value);
  }

  // A dense node without a value holds a NaN of a payload no arithmetic makes: eight bytes a
  // node where a value and a flag took sixteen.
  static constexpr double kAbsent = std::bit_cast<double>(std::uint64_t{0x7FF4'A5E1'7000'0001});
  static bool absent(double value) {
    return std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(kAbsent);
  }

  std::vector<Slot> slots_;
  std::vector<double> dense_;
  std::size_t size_ = 0;
};

}  // namespace vur
