// The rule network with node texts resolved to integer ids: for every node, its rules of each
// kind in rule table order, each rule with the ids of its premises. Built once per rule set, so
// that the chaining steps through arrays instead of hashing texts. Once built, its const functions
// may be called from any number of threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/kb/records.h"
#include "engine/kb/rule_kind.h"
#include "engine/kb/rule_terms.h"
#include "engine/kb/table.h"

namespace vur {

using NodeId = std::uint32_t;
inline constexpr NodeId kNoNode = ~NodeId{0};

struct IndexedRule {
  const Rule* rule;  // the record in the rule table
  NodeId premise1;   // kNoNode for a relational rule, whose premise is an expression
  NodeId premise2;   // AND and OR rules only
  double certainty;  // the rule's terms, read once
  Polarity polarity1;
  Polarity polarity2;
  Reversibility reversibility;
  ChainedKind kind;
  std::uint32_t position;  // of the record in the rule table, from 0

  RuleTerms terms() const { return RuleTerms{polarity1, polarity2, reversibility, certainty}; }
};
static_assert(sizeof(IndexedRule) == 32, "the position fills what was padding");

// The hash the index keeps of a node text.
std::uint32_t node_text_hash(std::string_view text);

// The hashes of the node texts of a rule table and a terminal table, made while the texts were
// still in the cache (by the threads that read them from a file): the conclusion, first and
// second premise of each rule in table order, then each terminal node.
// Kept in parts as they were made, so that joining them copies nothing.
struct NodeTextHashes {
  std::vector<std::vector<std::uint32_t>> rules;      // three for each rule
  std::vector<std::vector<std::uint32_t>> terminals;  // one for each terminal node
  std::size_t rule_count = 0;                         // of hashes in rules
  std::size_t terminal_count = 0;                     // of hashes in terminals

  // Appends the hashes of the records of both tables.
  void add(const Table<Rule>& rule_table, const Table<TerminalNode>& terminal_table);
  void append(NodeTextHashes&& other);
};

// Once built, find, find_all, text, terminal, rules and size only read, and may be called from
// several threads at once; build and clear must not run beside any other call (build may run
// threads of its own, and has ended them when it returns).
class RuleIndex {
 public:
  // Points into the records of both tables, which must stay in place while the index is used.
  // A relational rule is indexed only when its second premise and polarity are both "empty".
  // hashes, when given, are those of exactly these records (see NodeTextHashes); they are given
  // up (left empty) as soon as they have been used.
  // threads: how many may fill it (0: as many as the processors for a large table, else one);
  // the index is the same for any number.
  void build(const Table<Rule>& rules, const Table<TerminalNode>& terminals,
             NodeTextHashes* hashes = nullptr, unsigned threads = 0);
  void clear();

  // kNoNode for a text that no rule and no terminal node names.
  NodeId find(std::string_view text) const;
  // find of each text into ids (of the same length), quicker for many texts than one find after
  // another: the lookups of a large index mostly wait for memory, and here they wait side by side.
  void find_all(std::span<const std::string_view> texts, std::span<NodeId> ids) const;
  const Text& text(NodeId node) const { return *texts_[node]; }
  bool terminal(NodeId node) const { return terminal_[node]; }
  std::span<const IndexedRule> rules(NodeId node, ChainedKind kind) const {
    const std::size_t slot = node * kChainedKindCount + static_cast<std::size_t>(kind);
    return {rules_.data() + first_[slot], rules_.data() + first_[slot + 1]};
  }
  // All rules of the node in their order of use: by kind, each kind in rule table order.
  std::span<const IndexedRule> rules(NodeId node) const {
    const std::size_t slot = node * kChainedKindCount;
    return {rules_.data() + first_[slot], rules_.data() + first_[slot + kChainedKindCount]};
  }
  std::size_t size() const { return texts_.size(); }

 private:
  class InternBatch;
  // hash: text_hash of the text.
  NodeId intern(const Text& text, std::uint32_t hash);
  void grow_slots(std::size_t count);
  // The texts interned by several threads, each filling regions of the slots of its own; the
  // ids of the rules' texts left in ids, three for each rule. None when a region would be more
  // than half full (nothing in the index is then of use), else the number of chained rules.
  std::optional<std::size_t> intern_in_parallel(
      const Table<Rule>& rules, const Table<TerminalNode>& terminals, NodeTextHashes& hashes,
      std::vector<std::uint8_t>& kinds, std::unique_ptr<std::uint32_t[]>& ids, unsigned threads);
  template <class Cursor>
  void place_rules(const Table<Rule>& rules, const std::vector<std::uint8_t>& kinds,
                   std::size_t chained, Cursor ids_of, unsigned threads);
  // Open addressing over the node ids, a power of two long and never more than half full: each
  // slot holds where its text lies, its length (kLongText for a text of that length or longer,
  // whose length is its Text's), the high half of its hash and its id plus one (0: a free slot),
  // so that a lookup reads the slot and, when these agree, the text's bytes, and nothing else.
  // The low bits of the hash are where the slot's probe starts.
  struct Slot {
    const char* data = nullptr;
    std::uint32_t id_plus_one = 0;
    std::uint16_t size = 0;
    std::uint16_t tag = 0;
  };
  static_assert(sizeof(Slot) == 16, "four slots to a cache line");
  static constexpr std::uint16_t kLongText = 0xFFFF;
  static std::uint16_t slot_size(std::size_t size) {
    return static_cast<std::uint16_t>(size < kLongText ? size : kLongText);
  }
  static std::uint16_t slot_tag(std::uint32_t hash) {
    return static_cast<std::uint16_t>(hash >> 16);
  }
  // Whether the slot, whose tag agrees, holds text.
  bool holds(const Slot& slot, std::string_view text) const;
  // The slot holding the text, else the free slot where it would go.
  const Slot* slot_of(std::string_view text, std::uint32_t hash) const;
  std::vector<Slot> slots_;
  // A lookup that reaches the end of its region of the slots goes on at the region's start: the
  // slots are one region unless several threads filled them.
  std::size_t region_mask_ = 0;
  std::vector<const Text*> texts_;
  std::vector<bool> terminal_;
  // rules_[first_[slot] .. first_[slot + 1]) are the rules of slot node * kinds + kind.
  std::vector<std::uint32_t> first_;
  // Resized without being filled with zeros: every record is written by the build.
  template <class T>
  struct Unfilled : std::allocator<T> {
    template <class U>
    struct rebind {
      using other = Unfilled<U>;
    };
    template <class U>
    void construct(U* at) noexcept {
      ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
  };
  std::vector<IndexedRule, Unfilled<IndexedRule>> rules_;
};

}  // namespace vur
