#include "engine/kb/rule_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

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

// Reads the hashes of one kind part after part, a record's hashes at a time.
class HashCursor {
 public:
  explicit HashCursor(const std::vector<std::vector<std::uint32_t>>* parts) : parts_(parts) {}
  // The next record's hashes (per_record of them), null without hashes.
  const std::uint32_t* next(std::size_t per_record) {
    if (!parts_) return nullptr;
    while (at_ == (*parts_)[part_].size()) {
      ++part_;
      at_ = 0;
    }
    const std::uint32_t* hashes = (*parts_)[part_].data() + at_;
    at_ += per_record;
    return hashes;
  }

 private:
  const std::vector<std::vector<std::uint32_t>>* parts_;
  std::size_t part_ = 0;
  std::size_t at_ = 0;
};

}  // namespace

// Pre: count is a power of two above twice the number of ids.
void RuleIndex::grow_slots(std::size_t count) {
  std::vector<Slot> old(count, Slot{});
  old.swap(slots_);
  const std::size_t mask = count - 1;
  for (const Slot& slot : old) {
    if (slot.id_plus_one == 0) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].id_plus_one != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

const RuleIndex::Slot* RuleIndex::slot_of(std::string_view text, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  for (; slots_[i].id_plus_one != 0; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.hash == hash && slot.size == text.size() &&
        std::memcmp(slot.data, text.data(), text.size()) == 0)
      break;
  }
  return &slots_[i];
}

NodeId RuleIndex::intern(const Text& text, std::uint32_t hash) {
  Slot& slot = const_cast<Slot&>(*slot_of(text.view(), hash));
  if (slot.id_plus_one != 0) return slot.id_plus_one - 1;
  const auto id = static_cast<NodeId>(texts_.size());
  slot = {text.data(), static_cast<std::uint32_t>(text.size()), hash, id + 1};
  texts_.push_back(&text);
  nodes_.emplace_back();
  if (2 * texts_.size() >= slots_.size()) grow_slots(2 * slots_.size());
  return id;
}

// Texts to intern, a few dozen at a time in their order: the slots of the later ones are fetched
// from memory while the earlier ones are looked up, since each lookup of a large rule set mostly
// waits for memory.
class RuleIndex::InternBatch {
 public:
  explicit InternBatch(RuleIndex& index) : index_(index) {}
  // The id of the text is written to id by the next flush at the latest.
  void add(const Text& text, NodeId& id) {
    pending_[size_++] = {&text, &id, 0, false};
    if (size_ == kSize) flush();
  }
  // The same for a text whose hash is known.
  void add(const Text& text, NodeId& id, std::uint32_t hash) {
    pending_[size_++] = {&text, &id, hash, true};
    if (size_ == kSize) flush();
  }
  void flush() {
    const std::size_t mask = index_.slots_.size() - 1;
    for (std::size_t i = 0; i < size_; ++i) {
      Pending& p = pending_[i];
      if (p.hashed)
        __builtin_prefetch(p.text->data());  // for the comparison with the slot's text
      else
        p.hash = node_text_hash(p.text->view());
      __builtin_prefetch(&index_.slots_[p.hash & mask]);
    }
    // Then the text of the slot each lookup will most likely compare with.
    for (std::size_t i = 0; i < size_; ++i) {
      const Slot& first = index_.slots_[pending_[i].hash & mask];
      if (first.hash == pending_[i].hash) __builtin_prefetch(first.data);
    }
    for (std::size_t i = 0; i < size_; ++i)
      *pending_[i].id = index_.intern(*pending_[i].text, pending_[i].hash);
    size_ = 0;
  }

 private:
  static constexpr std::size_t kSize = 32;
  struct Pending {
    const Text* text;
    NodeId* id;
    std::uint32_t hash;
    bool hashed;
  };
  RuleIndex& index_;
  std::array<Pending, kSize> pending_;
  std::size_t size_ = 0;
};

void RuleIndex::build(const Table<Rule>& rules, const Table<TerminalNode>& terminals,
                      NodeTextHashes* hashes) {
  clear();
  if (hashes &&
      (hashes->rule_count != 3 * rules.size() || hashes->terminal_count != terminals.size()))
    hashes = nullptr;
  HashCursor rule_hashes(hashes ? &hashes->rules : nullptr);
  HashCursor terminal_hashes(hashes ? &hashes->terminals : nullptr);
  // The chained rules in table order, each with the id of its conclusion beside it.
  std::vector<IndexedRule> chained;
  chained.reserve(rules.size());
  std::vector<NodeId> conclusions;
  conclusions.reserve(rules.size());
  // A rule set names about one node for every two rules and terminal nodes; more nodes grow it.
  grow_slots(std::bit_ceil(std::max<std::size_t>(kFirstSlots, rules.size() + terminals.size())));
  texts_.reserve((rules.size() + terminals.size()) / 2);
  nodes_.reserve((rules.size() + terminals.size()) / 2);
  InternBatch batch(*this);
  std::uint32_t position = 0;
  auto add = [&](const Text& text, NodeId& id, const std::uint32_t* hash) {
    if (hash)
      batch.add(text, id, *hash);
    else
      batch.add(text, id);
  };
  for (const Rule& r : rules) {
    const std::uint32_t* hash = rule_hashes.next(3);
    const auto kind = chained_kind(r);
    if (!kind) {
      ++position;
      continue;
    }
    const RuleTerms terms = rule_terms(r);
    IndexedRule& indexed =
        chained.emplace_back(IndexedRule{&r, kNoNode, kNoNode, terms.certainty, terms.polarity1,
                                         terms.polarity2, terms.reversibility, *kind, position++});
    add(r.conclusion, conclusions.emplace_back(kNoNode), hash);
    if (*kind != ChainedKind::relational) add(r.premise1, indexed.premise1, hash ? hash + 1 : hash);
    if (*kind == ChainedKind::conjunction || *kind == ChainedKind::disjunction)
      add(r.premise2, indexed.premise2, hash ? hash + 2 : hash);
  }
  batch.flush();
  std::vector<NodeId> terminal_ids(terminals.size());
  std::size_t t = 0;
  for (const TerminalNode& terminal : terminals)
    add(terminal.text, terminal_ids[t++], terminal_hashes.next(1));
  batch.flush();
  for (NodeId id : terminal_ids) nodes_[id].terminal = true;
  terminal_ids = {};
  if (hashes) *hashes = NodeTextHashes{};

  // Counting sort by slot (node * kinds + kind), which keeps the table order within a slot.
  // first_[slot + 1] counts the slot's rules, then first_[slot] is where they begin.
  auto slot_of_rule = [&](std::size_t i) {
    return conclusions[i] * kChainedKindCount + static_cast<std::size_t>(chained[i].kind);
  };
  first_.assign(texts_.size() * kChainedKindCount + 1, 0);
  for (std::size_t i = 0; i < chained.size(); ++i) ++first_[slot_of_rule(i) + 1];
  for (std::size_t i = 1; i < first_.size(); ++i) first_[i] += first_[i - 1];
  // first_[slot] moves on to the end of its slot as the slot is filled, which is where the next
  // slot begins; it is moved back after.
  rules_.resize(chained.size());
  for (std::size_t i = 0; i < chained.size(); ++i) rules_[first_[slot_of_rule(i)]++] = chained[i];
  for (std::size_t slot = first_.size() - 1; slot > 0; --slot) first_[slot] = first_[slot - 1];
  first_[0] = 0;
  for (std::size_t node = 0; node < nodes_.size(); ++node) {
    nodes_[node].first = first_[node * kChainedKindCount];
    nodes_[node].end = first_[(node + 1) * kChainedKindCount];
  }
}

void RuleIndex::clear() {
  slots_.assign(kFirstSlots, Slot{});
  texts_.clear();
  nodes_.clear();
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
      if (first.hash == hashes[i]) __builtin_prefetch(first.data);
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
