#include "engine/kb/rule_index.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <optional>

#include "platform/cpu_count.h"
#include "platform/worker_threads.h"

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

// The ids of the rules' texts side by side, three for each rule: those of a parallel build.
class FlatCursor {
 public:
  explicit FlatCursor(std::uint32_t* ids) : at_(ids) {}
  std::uint32_t* next(std::size_t per_record) {
    std::uint32_t* ids = at_;
    at_ += per_record;
    return ids;
  }

 private:
  std::uint32_t* at_;
};

// The kind of a rule the chaining passes over, beside the ChainedKind values.
constexpr std::uint8_t kNotChained = 0xFF;

// A table of fewer records is built on the calling thread alone.
constexpr std::size_t kParallelFrom = std::size_t{1} << 16;
// The slots are cut into regions of at least this many, each filled by one thread.
constexpr std::size_t kSmallestRegion = 1024;
constexpr std::size_t kMostRegions = 256;
// More gain little: the slots are filled as fast as memory answers.
constexpr unsigned kMostThreads = 16;

std::uint8_t kind_code(const Rule& r) {
  const auto kind = chained_kind(r);
  return kind ? static_cast<std::uint8_t>(*kind) : kNotChained;
}

// Whether the rule of the kind uses its field (0 conclusion, 1 and 2 premises) as a node.
bool uses_field(std::uint8_t kind, unsigned field) {
  if (kind == kNotChained) return false;
  const auto chained = static_cast<ChainedKind>(kind);
  return field == 0 || (field == 1 && chained != ChainedKind::relational) ||
         (field == 2 && has_two_premises(chained));
}

const Text& field_text(const Rule& r, unsigned field) {
  return field == 0 ? r.conclusion : field == 1 ? r.premise1 : r.premise2;
}

}  // namespace

// Pre: count is a power of two above twice the number of ids.
void RuleIndex::grow_slots(std::size_t count) {
  std::vector<Slot> old(count, Slot{});
  old.swap(slots_);
  const std::size_t mask = count - 1;
  region_mask_ = mask;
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
  for (; slots_[i].id_plus_one != 0; i = (i & ~region_mask_) | ((i + 1) & region_mask_)) {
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

// Counting sort by slot (node * kinds + kind), which keeps the table order within a slot.
// ids_of gives each rule's three ids, as the build placed them. On several threads each thread
// counts and places the rules of a range of nodes of its own, every thread reading all the ids.
template <class Cursor>
void RuleIndex::place_rules(const Table<Rule>& rules, const std::vector<std::uint8_t>& kinds,
                            std::size_t chained, Cursor ids_of, unsigned threads) {
  const std::size_t nodes = texts_.size();
  const std::size_t groups = std::min<std::size_t>(threads, std::max<std::size_t>(nodes, 1));
  auto in_groups = [&](auto&& work) {
    std::atomic<std::size_t> next{0};
    run_workers(threads, [&](unsigned) {
      for (std::size_t group; (group = next.fetch_add(1)) < groups;)
        work(group * nodes / groups * kChainedKindCount,
             (group + 1) * nodes / groups * kChainedKindCount);
    });
  };
  // first_[slot + 1] counts the slot's rules, then first_[slot] is where they begin.
  first_.assign(nodes * kChainedKindCount + 1, 0);
  in_groups([&](std::size_t from, std::size_t to) {
    Cursor counting = ids_of;
    for (const std::uint8_t kind : kinds) {
      const std::uint32_t* ids = counting.next(3);
      if (kind == kNotChained) continue;
      const std::size_t slot = ids[0] * kChainedKindCount + kind;
      if (slot >= from && slot < to) ++first_[slot + 1];
    }
  });
  for (std::size_t i = 1; i < first_.size(); ++i) first_[i] += first_[i - 1];
  // first_[slot] moves on to the end of its slot as the slot is filled, which is where the next
  // slot begins; it is moved back after.
  rules_.resize(chained);
  in_groups([&](std::size_t from, std::size_t to) {
    Cursor placing = ids_of;
    std::uint32_t position = 0;
    auto kind_of = kinds.begin();
    for (const Rule& r : rules) {
      const std::uint32_t* ids = placing.next(3);
      const std::uint8_t kind = *kind_of++;
      const std::size_t slot = ids[0] * kChainedKindCount + kind;
      if (kind != kNotChained && slot >= from && slot < to) {
        const auto chained_as = static_cast<ChainedKind>(kind);
        const RuleTerms terms = rule_terms(r);
        rules_[first_[slot]++] =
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
  });
  for (std::size_t slot = first_.size() - 1; slot > 0; --slot) first_[slot] = first_[slot - 1];
  first_[0] = 0;
}

void RuleIndex::build(const Table<Rule>& rules, const Table<TerminalNode>& terminals,
                      NodeTextHashes* hashes, unsigned threads) {
  clear();
  NodeTextHashes made;
  if (!hashes || hashes->rule_count != 3 * rules.size() ||
      hashes->terminal_count != terminals.size()) {
    made.add(rules, terminals);
    hashes = &made;
  }
  const std::size_t records = rules.size() + terminals.size();
  if (threads == 0)
    threads = records < kParallelFrom ? 1 : std::clamp(usable_processors(), 1u, kMostThreads);
  // A rule set names about one node for every two rules and terminal nodes; more nodes grow it.
  const std::size_t slots = std::bit_ceil(std::max<std::size_t>(kFirstSlots, records));
  std::vector<std::uint8_t> kinds(rules.size());
  if (threads > 1) {
    try {
      std::unique_ptr<std::uint32_t[]> ids;
      grow_slots(slots);
      if (const auto chained = intern_in_parallel(rules, terminals, *hashes, kinds, ids, threads)) {
        place_rules(rules, kinds, *chained, FlatCursor(ids.get()), threads);
        *hashes = NodeTextHashes{};
        return;
      }
      // A region of the slots filled past half: the texts are interned one after another
      // below, in a table that grows as it needs.
    } catch (const std::bad_alloc&) {
      // Each thread costs memory of its own (its stack, and under a limit of the address space
      // the heap the allocator may make for it): what several threads could not build, this one
      // alone may.
    }
    clear();
  }
  // Each text's id goes where its hash was, so that the build needs no other room for them:
  // ids[3 * i .. 3 * i + 2] are those of rule i's conclusion and premises, where it uses them.
  HashCursor rule_ids(hashes->rules);
  HashCursor terminal_ids(hashes->terminals);
  grow_slots(slots);
  texts_.reserve(records / 2);
  InternBatch batch(*this);
  std::size_t chained = 0;
  auto kind_of = kinds.begin();
  for (const Rule& r : rules) {
    std::uint32_t* ids = rule_ids.next(3);
    const std::uint8_t kind = *kind_of++ = kind_code(r);
    if (kind == kNotChained) continue;
    ++chained;
    for (unsigned field = 0; field < 3; ++field)
      if (uses_field(kind, field)) batch.add(field_text(r, field), ids[field], ids[field]);
  }
  for (const TerminalNode& terminal : terminals) {
    std::uint32_t* id = terminal_ids.next(1);
    batch.add(terminal.text, *id, *id);
  }
  batch.flush();
  terminal_.assign(texts_.size(), false);
  for (const auto& part : hashes->terminals)
    for (NodeId id : part) terminal_[id] = true;
  place_rules(rules, kinds, chained, HashCursor(hashes->rules), 1);
  *hashes = NodeTextHashes{};
}

std::optional<std::size_t> RuleIndex::intern_in_parallel(
    const Table<Rule>& rules, const Table<TerminalNode>& terminals, NodeTextHashes& hashes,
    std::vector<std::uint8_t>& kinds, std::unique_ptr<std::uint32_t[]>& ids, unsigned threads) {
  // Every text has a position: 3 * i + field for the fields of rule i, terminal_from + t for
  // terminal node t (the first one on a word of the bit table below). ids[position] is first
  // the position where the text is named first, then its id; kNoNode for a field no node.
  const std::size_t rule_count = rules.size();
  const std::size_t terminal_from = (3 * rule_count + 63) / 64 * 64;
  const std::size_t positions = terminal_from + terminals.size();
  if (positions >= kNoNode) return std::nullopt;
  // Filled by the threads below, each the positions of its own part, rather than here.
  ids = std::unique_ptr<std::uint32_t[]>(new std::uint32_t[positions]);
  auto text_at = [&](std::size_t position) -> const Text& {
    if (position >= terminal_from) return terminals[position - terminal_from].text;
    return field_text(rules[position / 3], static_cast<unsigned>(position % 3));
  };

  // Records in parts of whole words of positions, taken by the threads in turn.
  struct Part {
    bool terminals;
    std::size_t from;
    std::size_t to;
    std::size_t first_word;
    std::size_t end_word;
  };
  std::vector<Part> parts;
  auto cut = [&](bool of_terminals, std::size_t count, std::size_t position_of_first,
                 std::size_t per_record, std::size_t end_position) {
    const std::size_t step = std::max<std::size_t>(64, (count / (4 * threads) + 63) / 64 * 64);
    for (std::size_t from = 0; from < count; from += step) {
      const std::size_t to = std::min(count, from + step);
      const std::size_t end = to == count ? end_position : position_of_first + per_record * to;
      parts.push_back(
          {of_terminals, from, to, (position_of_first + per_record * from) / 64, (end + 63) / 64});
    }
  };
  cut(false, rule_count, 0, 3, terminal_from);
  cut(true, terminals.size(), terminal_from, 1, positions);
  auto in_parts = [&](auto&& work) {
    std::atomic<std::size_t> next{0};
    run_workers(threads, [&](unsigned) {
      for (std::size_t part; (part = next.fetch_add(1)) < parts.size();) work(parts[part]);
    });
  };

  // The rules' kinds; every position of a rule no node yet, and those between the rules' and
  // the terminal nodes' none.
  std::atomic<std::size_t> chained{0};
  in_parts([&](const Part& part) {
    if (part.terminals) return;
    std::size_t counted = 0;
    auto it = rules.iterator_at(part.from);
    for (std::size_t i = part.from; i < part.to; ++i, ++it)
      counted += (kinds[i] = kind_code(*it)) != kNotChained;
    const std::size_t end = part.to == rule_count ? terminal_from : 3 * part.to;
    std::fill(ids.get() + 3 * part.from, ids.get() + end, kNoNode);
    chained.fetch_add(counted);
  });

  // Each thread fills regions of the slots of its own, every text whose hash falls in them; a
  // lookup goes round within the region it starts in.
  const std::size_t mask = slots_.size() - 1;
  const std::size_t region_size =
      std::min(slots_.size(), std::max(kSmallestRegion, slots_.size() / kMostRegions));
  const int region_shift = std::countr_zero(region_size);
  const std::size_t regions = slots_.size() / region_size;
  const std::size_t groups = std::min<std::size_t>(regions, threads);
  region_mask_ = region_size - 1;
  std::atomic<bool> overfull{false};
  std::atomic<std::size_t> next_group{0};
  run_workers(threads, [&](unsigned) {
    for (std::size_t group; (group = next_group.fetch_add(1)) < groups && !overfull;) {
      const std::size_t lo = group * regions / groups;
      const std::size_t hi = (group + 1) * regions / groups;
      std::vector<std::size_t> filled(hi - lo, 0);
      struct Pending {
        const Text* text;
        std::uint32_t hash;
        std::uint32_t position;
      };
      std::array<Pending, 32> pending;
      std::size_t waiting = 0;
      bool full = false;
      auto place = [&](const Pending& p) {
        if (full) return;
        const std::uint16_t tag = slot_tag(p.hash);
        const std::uint16_t size = slot_size(p.text->size());
        for (std::size_t i = p.hash & mask;; i = (i & ~region_mask_) | ((i + 1) & region_mask_)) {
          Slot& slot = slots_[i];
          if (slot.id_plus_one == 0) {
            if (2 * ++filled[(i >> region_shift) - lo] >= region_size) {
              // Never more than half full, so that every lookup ends at a free slot.
              full = true;
              overfull = true;
              return;
            }
            slot = {p.text->data(), p.position + 1, size, tag};
            ids[p.position] = p.position;
            return;
          }
          if (slot.tag == tag && slot.size == size &&
              (size < kLongText || text_at(slot.id_plus_one - 1).size() == p.text->size()) &&
              std::memcmp(slot.data, p.text->data(), p.text->size()) == 0) {
            ids[p.position] = slot.id_plus_one - 1;
            return;
          }
        }
      };
      // A thread reads only some of the records, which the processor then cannot foresee: the
      // records (where each text's place is) are fetched side by side too, before the texts.
      auto flush = [&] {
        for (std::size_t i = 0; i < waiting; ++i) {
          __builtin_prefetch(pending[i].text);
          __builtin_prefetch(&slots_[pending[i].hash & mask]);
        }
        for (std::size_t i = 0; i < waiting; ++i) {
          __builtin_prefetch(pending[i].text->data());
          const Slot& first = slots_[pending[i].hash & mask];
          if (first.tag == slot_tag(pending[i].hash)) __builtin_prefetch(first.data);
        }
        for (std::size_t i = 0; i < waiting; ++i) place(pending[i]);
        waiting = 0;
      };
      auto add = [&](const Text& text, std::uint32_t hash, std::size_t position) {
        const std::size_t region = (hash & mask) >> region_shift;
        if (region < lo || region >= hi) return;
        pending[waiting++] = {&text, hash, static_cast<std::uint32_t>(position)};
        if (waiting == pending.size()) flush();
      };
      HashCursor rule_hashes(hashes.rules);
      auto it = rules.begin();
      for (std::size_t i = 0; i < rule_count; ++i, ++it) {
        const std::uint32_t* hash = rule_hashes.next(3);
        const std::uint8_t kind = kinds[i];
        if (kind == kNotChained) continue;
        for (unsigned field = 0; field < 3; ++field)
          if (uses_field(kind, field)) add(field_text(*it, field), hash[field], 3 * i + field);
      }
      HashCursor terminal_hashes(hashes.terminals);
      std::size_t t = 0;
      for (const TerminalNode& terminal : terminals)
        add(terminal.text, *terminal_hashes.next(1), terminal_from + t++);
      flush();
    }
  });
  if (overfull) return std::nullopt;

  // The positions where a text is named first, as bits, with the count of them before each
  // word: a text's id is the count of first namings before its own.
  const std::size_t words = (positions + 63) / 64;
  std::vector<std::uint64_t> first_bits(words, 0);
  std::vector<std::uint32_t> before(words + 1, 0);
  in_parts([&](const Part& part) {
    for (std::size_t w = part.first_word; w < part.end_word; ++w) {
      std::uint64_t bits = 0;
      const std::size_t end = std::min(positions, 64 * w + 64);
      for (std::size_t p = 64 * w; p < end; ++p) bits |= std::uint64_t{ids[p] == p} << (p - 64 * w);
      first_bits[w] = bits;
      before[w + 1] = static_cast<std::uint32_t>(std::popcount(bits));
    }
  });
  for (std::size_t w = 0; w < words; ++w) before[w + 1] += before[w];
  auto id_of = [&](std::uint32_t first) {
    const std::uint64_t below = (std::uint64_t{1} << (first & 63)) - 1;
    return static_cast<NodeId>(before[first >> 6] + std::popcount(first_bits[first >> 6] & below));
  };
  texts_.assign(before[words], nullptr);
  in_parts([&](const Part& part) {
    auto settle = [&](std::size_t position, const Text& text) {
      const std::uint32_t first = ids[position];
      if (first == kNoNode) return;
      const NodeId id = id_of(first);
      if (first == position) texts_[id] = &text;
      ids[position] = id;
    };
    if (part.terminals) {
      auto it = terminals.iterator_at(part.from);
      for (std::size_t t = part.from; t < part.to; ++t, ++it) settle(terminal_from + t, it->text);
      return;
    }
    auto it = rules.iterator_at(part.from);
    for (std::size_t i = part.from; i < part.to; ++i, ++it)
      for (unsigned field = 0; field < 3; ++field)
        if (uses_field(kinds[i], field)) settle(3 * i + field, field_text(*it, field));
  });
  next_group = 0;
  run_workers(threads, [&](unsigned) {
    for (std::size_t group; (group = next_group.fetch_add(1)) < groups;)
      for (std::size_t i = group * regions / groups * region_size,
                       end = (group + 1) * regions / groups * region_size;
           i < end; ++i)
        if (slots_[i].id_plus_one != 0)
          slots_[i].id_plus_one = id_of(slots_[i].id_plus_one - 1) + 1;
  });
  terminal_.assign(texts_.size(), false);
  for (std::size_t t = 0; t < terminals.size(); ++t) terminal_[ids[terminal_from + t]] = true;
  return chained.load();
}

void RuleIndex::clear() {
  slots_.assign(kFirstSlots, Slot{});
  region_mask_ = kFirstSlots - 1;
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
