#include "engine/kb/rule_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace vur {

namespace {

constexpr std::size_t kFirstSlots = 64;

}  // namespace

// A hash of the bytes taken eight at a time; node texts are short, and most differ in their
// last bytes (a number), which every step mixes into all bits.
std::uint32_t node_text_hash(std::string_view text) {
  constexpr std::uint64_t kMul1 = 0xbf58476d1ce4e5b9u;
  constexpr std::uint64_t kMul2 = 0x94d049bb133111ebu;
  std::uint64_t h = 0x9e3779b97f4a7c15u ^ text.size();
  const char* p = text.data();
  std::size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * kMul1;
    h ^= h >> 31;
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, p, n);
  h = (h ^ tail) * kMul2;
  h ^= h >> 29;
  h *= kMul1;
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

void NodeTextHashes::add(const Table<Rule>& rule_table, const Table<TerminalNode>& terminal_table) {
  std::vector<std::uint32_t>& rule_part = rules.emplace_back();
  rule_part.reserve(3 * rule_table.size());
  for (const Rule& r : rule_table) {
    rule_part.push_back(node_text_hash(r.conclusion));
    rule_part.push_back(node_text_hash(r.premise1));
    rule_part.push_back(node_text_hash(r.premise2));
  }
  rule_count += rule_part.size();
  std::vector<std::uint32_t>& terminal_part = terminals.emplace_back();
  terminal_part.reserve(terminal_table.size());
  for (const TerminalNode& t : terminal_table) terminal_part.push_back(node_text_hash(t.text));
  terminal_count += terminal_part.size();
}

void NodeTextHashes::append(NodeTextHashes&& other) {
  for (auto& part : other.rules) rules.push_back(std::move(part));
  for (auto& part : other.terminals) terminals.push_back(std::move(part));
  rule_count += other.rule_count;
  terminal_count += other.terminal_count;
  other = NodeTextHashes{};
}

namespace {

// Walks the hashes of one kind part after part, a record's hashes at a time. The build writes
// each text's id over its hash once the hash has served.
class HashCursor {
 public:
  explicit HashCursor(std::vector<std::vector<std::uint32_t>>& parts) : parts_(&parts) {}
  // The next record's hashes (per_record of them).
  std::uint32_t* next(std::size_t per_record) {
    while (at_ == (*parts_)[part_].size()) {
      ++part_;
      at_ = 0;
    }
    std::uint32_t* hashes = (*parts_)[part_].data() + at_;
    at_ += per_record;
    return hashes;
  }

 private:
  std::vector<std::vector<std::uint32_t>>* parts_;
  std::size_t part_ = 0;
  std::size_t at_ = 0;
};

// The kind of a rule the chaining passes over, beside the ChainedKind values.
constexpr std::uint8_t kNotChained = 0xFF;

}  // namespace

// Pre: count is a power of two above twice the number of ids.
void RuleIndex::grow_slots(std::size_t count) {
  std::vector<Slot> old(count, Slot{});
  old.swap(slots_);
  const std::size_t mask = count - 1;
  for (const Slot& slot : old) {
    if (slot.id_plus_one == 0) continue;
    std::size_t i = node_text_hash(*texts_[slot.id_plus_one - 1]) & mask;
    while (slots_[i].id_plus_one != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

bool RuleIndex::holds(const Slot& slot, std::string_view text) const {
  if (slot.size != slot_size(text.size())) return false;
  if (slot.size == kLongText && texts_[slot.id_plus_one - 1]->size() != text.size()) return false;
  return std::memcmp(slot.data, text.data(), text.size()) == 0;
}

const RuleIndex::Slot* RuleIndex::slot_of(std::string_view text, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint16_t tag = slot_tag(hash);
  std::size_t i = hash & mask;
  for (; slots_[i].id_plus_one != 0; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.tag == tag && holds(slot, text)) break;
  }
  return &slots_[i];
}

NodeId RuleIndex::intern(const Text& text, std::uint32_t hash) {
  Slot& slot = const_cast<Slot&>(*slot_of(text.view(), hash));
  if (slot.id_plus_one != 0) return slot.id_plus_one - 1;
  const auto id = static_cast<NodeId>(texts_.size());
  slot = {text.data(), id + 1, slot_size(text.size()), slot_tag(hash)};
  texts_.push_back(&text);
  if (2 * texts_.size() >= slots_.size()) grow_slots(2 * slots_.size());
  return id;
}

// Texts to intern, a few dozen at a time in their order: the slots of the later ones are fetched
// from memory while the earlier ones are looked up, since each lookup of a large rule set mostly
// waits for memory.
class RuleIndex::InternBatch {
 public:
  explicit InternBatch(RuleIndex& index) : index_(index) {}
  // The id of the text, whose hash is given, is written to id by the next flush at the latest;
  // id may be where the hash was read from.
  void add(const Text& text, std::uint32_t hash, std::uint32_t& id) {
    pending_[size_++] = {&text, &id, hash};
    if (size_ == kSize) flush();
  }
  void flush() {
    const std::size_t mask = index_.slots_.size() - 1;
    for (std::size_t i = 0; i < size_; ++i) {
      __builtin_prefetch(pending_[i].text->data());  // for the comparison with the slot's text
      __builtin_prefetch(&index_.slots_[pending_[i].hash & mask]);
    }
    // Then the text of the slot each lookup will most likely compare with.
    for (std::size_t i = 0; i < size_; ++i) {
      const Slot& first = index_.slots_[pending_[i].hash & mask];
      if (first.tag == slot_tag(pending_[i].hash)) __builtin_prefetch(first.data);
    }
    for (std::size_t i = 0; i < size_; ++i)
      *pending_[i].id = index_.intern(*pending_[i].text, pending_[i].hash);
    size_ = 0;
  }

 private:
  static constexpr std::size_t kSize = 32;
  struct Pending {
    const Text* text;
    std::uint32_t* id;
    std::uint32_t hash;
  };
  RuleIndex& index_;
  std::array<Pending, kSize> pending_;
  std::size_t size_ = 0;
};

void RuleIndex::build(const Table<Rule>& rules, const Table<TerminalNode>& terminals,
                      NodeTextHashes* hashes) {
  clear();
  NodeTextHashes made;
  if (!hashes || hashes->rule_count != 3 * rules.size() ||
      hashes->terminal_count != terminals.size()) {
    made.add(rules, terminals);
    hashes = &made;
  }
  // Each text's id goes where its hash was, so that the build needs no other room for them:
  // ids[3 * i .. 3 * i + 2] are those of rule i's conclusion and premises, where it uses them.
  HashCursor rule_ids(hashes->rules);
  HashCursor terminal_ids(hashes->terminals);
  std::vector<std::uint8_t> kinds(rules.size());
  // A rule set names about one node for every two rules and terminal nodes; more nodes grow it.
  grow_slots(std::bit_ceil(std::max<std::size_t>(kFirstSlots, rules.size() + terminals.size())));
  texts_.reserve((rules.size() + terminals.size()) / 2);
  InternBatch batch(*this);
  std::size_t chained = 0;
  auto kind_of = kinds.begin();
  for (const Rule& r : rules) {
    std::uint32_t* ids = rule_ids.next(3);
    const auto kind = chained_kind(r);
    *kind_of++ = kind ? static_cast<std::uint8_t>(*kind) : kNotChained;
    if (!kind) continue;
    ++chained;
    batch.add(r.conclusion, ids[0], ids[0]);
    if (*kind != ChainedKind::relational) batch.add(r.premise1, ids[1], ids[1]);
    if (has_two_premises(kind)) batch.add(r.premise2, ids[2], ids[2]);
  }
  for (const TerminalNode& terminal : terminals) {
    std::uint32_t* id = terminal_ids.next(1);
    batch.add(terminal.text, *id, *id);
  }
  batch.flush();
  terminal_.assign(texts_.size(), false);
  for (const auto& part : hashes->terminals)
    for (NodeId id : part) terminal_[id] = true;

  // Counting sort by slot (node * kinds + kind), which keeps the table order within a slot.
  // first_[slot + 1] counts the slot's rules, then first_[slot] is where they begin.
  first_.assign(texts_.size() * kChainedKindCount + 1, 0);
  rule_ids = HashCursor(hashes->rules);
  for (const std::uint8_t kind : kinds) {
    const std::uint32_t* ids = rule_ids.next(3);
    if (kind != kNotChained) ++first_[ids[0] * kChainedKindCount + kind + 1];
  }
  for (std::size_t i = 1; i < first_.size(); ++i) first_[i] += first_[i - 1];
  // first_[slot] moves on to the end of its slot as the slot is filled, which is where the next
  // slot begins; it is moved back after.
  rules_.resize(chained);
  rule_ids = HashCursor(hashes->rules);
  std::uint32_t position = 0;
  kind_of = kinds.begin();
  for (const Rule& r : rules) {
    const std::uint32_t* ids = rule_ids.next(3);
    const std::uint8_t kind = *kind_of++;
    if (kind != kNotChained) {
      const auto chained_as = static_cast<ChainedKind>(kind);
      const RuleTerms terms = rule_terms(r);
      rules_[first_[ids[0] * kChainedKindCount + kind]++] =
          IndexedRule{&r,
                      chained_as != ChainedKind::relational ? ids[1] : kNoNode,
                      has_two_premises(chained_as) ? ids[2] : kNoNode,
                      terms.certainty,
                      terms.polarity1,
                      terms.polarity2,
                      terms.reversibility,
                      chained_as,
                      position};
    }
    ++position;
  }
  *hashes = NodeTextHashes{};
  for (std::size_t slot = first_.size() - 1; slot > 0; --slot) first_[slot] = first_[slot - 1];
  first_[0] = 0;
}

void RuleIndex::clear() {
  slots_.assign(kFirstSlots, Slot{});
  texts_.clear();
  terminal_.clear();
  first_.assign(1, 0);
  rules_.clear();
}

void RuleIndex::find_all(std::span<const std::string_view> texts, std::span<NodeId> ids) const {
  if (slots_.empty()) {
    std::fill(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(texts.size()), kNoNode);
    return;
  }
  constexpr std::size_t kAhead = 32;
  std::array<std::uint32_t, kAhead> hashes;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t from = 0; from < texts.size(); from += kAhead) {
    const std::size_t n = std::min(kAhead, texts.size() - from);
    for (std::size_t i = 0; i < n; ++i) {
      hashes[i] = node_text_hash(texts[from + i]);
      __builtin_prefetch(&slots_[hashes[i] & mask]);
    }
    for (std::size_t i = 0; i < n; ++i) {
      const Slot& first = slots_[hashes[i] & mask];
      if (first.tag == slot_tag(hashes[i])) __builtin_prefetch(first.data);
    }
    for (std::size_t i = 0; i < n; ++i) {
      const Slot* slot = slot_of(texts[from + i], hashes[i]);
      ids[from + i] = slot->id_plus_one == 0 ? kNoNode : slot->id_plus_one - 1;
    }
  }
}

NodeId RuleIndex::find(std::string_view text) const {
  if (slots_.empty()) return kNoNode;
  const Slot* slot = slot_of(text, node_text_hash(text));
  return slot->id_plus_one == 0 ? kNoNode : slot->id_plus_one - 1;
}

}  // namespace vur
