#include "engine/kb/rule_index.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <future>
#include <optional>
#include <stdexcept>

#include "platform/cpu_count.h"

namespace vur {

namespace {

std::optional<ChainedKind> kind_of(const Rule& rule) {
  if (rule.kind == "s") return ChainedKind::simple;
  if (rule.kind == "a") return ChainedKind::conjunction;
  if (rule.kind == "o") return ChainedKind::disjunction;
  if (rule.kind == "f" && rule.premise2 == kEmpty && rule.polarity2 == kEmpty)
    return ChainedKind::relational;
  return std::nullopt;
}

// A hash of the bytes taken eight at a time; node texts are short, and most differ in their
// last bytes (a number), which every step mixes into all bits.
std::uint32_t text_hash(std::string_view text) {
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

constexpr std::size_t kFirstSlots = 64;

// More threads gain little: the build then waits for memory.
constexpr unsigned kMaxThreads = 16;
// Texts (conclusions, premises, terminal nodes) a thread takes at least.
constexpr std::size_t kSmallestPart = std::size_t{1} << 15;
// Shards are no smaller than this many slots, and there are at most this many of them.
constexpr std::size_t kSmallestShard = 1024;
constexpr std::uint32_t kMostShardBits = 6;

// f(task) for every task in [0, tasks), task 0 on the calling thread, the others on threads of
// their own where threads can be started. Every task has ended when this returns or throws.
template <class F>
void on_threads(std::size_t tasks, F&& f) {
  std::vector<std::future<void>> running;
  try {
    for (std::size_t t = 1; t < tasks; ++t)
      running.push_back(std::async(std::launch::async | std::launch::deferred, [&f, t] { f(t); }));
    f(std::size_t{0});
    for (auto& r : running) r.get();
  } catch (...) {
    for (auto& r : running)
      if (r.valid()) r.wait();
    throw;
  }
}

// [from, to) of part p of n items cut into parts.
struct Range {
  std::size_t from, to;
};
Range part_of(std::size_t n, std::size_t p, std::size_t parts) {
  return {n * p / parts, n * (p + 1) / parts};
}

}  // namespace

// The build in four steps, the first three on several threads: every text that the rules and
// terminal nodes name is noted with the shard its hash falls in; each thread fills a range of
// shards, reading the texts of its shards in the order in which the rule set names them, and so
// learns which place of that order named each of its texts first; ids are given in the order of
// those first places, which is the order of one thread reading the rules and then the terminal
// nodes; last the rules are sorted by conclusion and kind.
//
// A place is 3 * rule + field (conclusion, first, second premise) for a rule, 3 * rules +
// terminal for a terminal node. place_[p] is kUnused for a field no indexed rule uses, p | kFirst
// where a text is named first, else the place where it was named first; once ids are given, the
// id | kFirst of the place's text.
class RuleIndex::Builder {
 public:
  Builder(RuleIndex& index, const Table<Rule>& rules, const Table<TerminalNode>& terminals,
          unsigned threads)
      : index_(index), rules_(rules), terminals_(terminals) {
    places_ = kFields * rules.size() + terminals.size();
    if (places_ >= kFirst - 1) throw std::length_error("rule set too large to index");
    if (threads == 0) {
      const std::size_t wanted = std::max<std::size_t>(1, places_ / kSmallestPart);
      threads = static_cast<unsigned>(
          std::min<std::size_t>(wanted, std::clamp(usable_processors(), 1u, kMaxThreads)));
    }
    parts_ = threads;
    // A rule set names about one node for every two rules and terminal nodes.
    const std::size_t slots =
        std::bit_ceil(std::max<std::size_t>(kFirstSlots, rules.size() + terminals.size()));
    std::uint32_t bits = 0;
    while (bits < kMostShardBits && (slots >> (bits + 1)) >= kSmallestShard) ++bits;
    index_.shard_bits_ = bits;
    index_.shard_mask_ = (slots >> bits) - 1;
  }

  void build() {
    // Every array is allocated here, before any thread starts: threads that allocate wait for
    // one another in the kernel.
    place_.assign(places_, kUnused);
    text_.resize(places_);
    shard_.assign(places_, kNoShard);
    name_texts();
    while (!fill_shards()) index_.shard_mask_ = 2 * index_.shard_mask_ + 1;
    shard_ = {};
    give_ids();
    place_rules();
  }

 private:
  static constexpr std::size_t kFields = 3;
  static constexpr std::uint32_t kUnused = ~std::uint32_t{0};
  static constexpr std::uint32_t kFirst = std::uint32_t{1} << 31;
  static constexpr std::uint8_t kNoShard = 0xff;  // of a place no indexed rule uses
  static_assert(kMostShardBits < 8);

  std::size_t shards() const { return std::size_t{1} << index_.shard_bits_; }
  NodeId id_at(std::size_t place) const { return place_[place] & ~kFirst; }

  void name_texts() {
    on_threads(parts_, [&](std::size_t part) {
      const Range rules = part_of(rules_.size(), part, parts_);
      const Range terminals = part_of(terminals_.size(), part, parts_);
      auto name = [&](std::size_t place, const Text& text) {
        text_[place] = &text;
        shard_[place] = static_cast<std::uint8_t>(index_.shard_of(text_hash(text.view())));
      };
      auto rule = rules_.iterator_at(rules.from);
      for (std::size_t r = rules.from; r < rules.to; ++r, ++rule) {
        const auto kind = kind_of(*rule);
        if (!kind) continue;
        name(kFields * r, rule->conclusion);
        if (*kind != ChainedKind::relational) name(kFields * r + 1, rule->premise1);
        if (*kind == ChainedKind::conjunction || *kind == ChainedKind::disjunction)
          name(kFields * r + 2, rule->premise2);
      }
      auto terminal = terminals_.iterator_at(terminals.from);
      for (std::size_t t = terminals.from; t < terminals.to; ++t, ++terminal)
        name(kFields * rules_.size() + t, terminal->text);
    });
  }

  // Each thread fills a range of shards, reading the places in their order and taking the texts
  // of its shards. False when a shard would be more than half full: then every shard is made
  // larger and filled again.
  bool fill_shards() {
    index_.slots_.assign(shards() * (index_.shard_mask_ + 1), Slot{});
    const std::size_t threads = std::min(parts_, shards());
    std::atomic<bool> full{false};
    on_threads(threads, [&](std::size_t thread) {
      const Range shards = part_of(this->shards(), thread, threads);
      if (!fill(shards)) full = true;
    });
    return !full;
  }

  bool fill(Range shards) {
    const std::size_t mask = index_.shard_mask_;
    std::vector<std::size_t> used(shards.to - shards.from, 0);
    auto mine = [&](std::size_t p) { return shard_[p] >= shards.from && shard_[p] < shards.to; };
    // The places of this thread's shards a little ahead, with their hashes (made again here
    // rather than kept for every place), whose slots are fetched meanwhile.
    struct Ahead {
      std::uint32_t place;
      std::uint32_t hash;
    };
    constexpr std::size_t kAhead = 16;
    std::array<Ahead, kAhead> ahead;
    std::size_t head = 0, queued = 0, next = 0;
    auto refill = [&] {
      for (; queued < kAhead && next < places_; ++next)
        if (mine(next)) {
          const std::uint32_t hash = text_hash(text_[next]->view());
          ahead[(head + queued++) % kAhead] = {static_cast<std::uint32_t>(next), hash};
          __builtin_prefetch(&index_.slots_[index_.first_slot(hash)]);
        }
    };
    for (refill(); queued > 0; refill()) {
      // The text that a slot fetched a while ago points to, most likely the text looked for.
      if (queued > kAhead / 2) {
        const Ahead& later = ahead[(head + kAhead / 2) % kAhead];
        const Slot& slot = index_.slots_[index_.first_slot(later.hash)];
        if (slot.hash == later.hash) __builtin_prefetch(slot.data);
      }
      const std::size_t p = ahead[head].place;
      const std::uint32_t hash = ahead[head].hash;
      head = (head + 1) % kAhead;
      --queued;
      const std::string_view text = text_[p]->view();
      for (std::size_t i = index_.first_slot(hash);; i = index_.next_slot(i)) {
        Slot& slot = index_.slots_[i];
        if (slot.id_plus_one == 0) {
          if (2 * ++used[index_.shard_of(hash) - shards.from] > mask + 1) return false;
          slot = {text.data(), static_cast<std::uint32_t>(text.size()), hash,
                  static_cast<std::uint32_t>(p) + 1};
          place_[p] = static_cast<std::uint32_t>(p) | kFirst;
          break;
        }
        if (slot.hash == hash && slot.size == text.size() &&
            std::memcmp(slot.data, text.data(), text.size()) == 0) {
          place_[p] = slot.id_plus_one - 1;
          break;
        }
      }
    }
    return true;
  }

  void give_ids() {
    std::vector<std::uint32_t> first_id(parts_ + 1, 0);
    on_threads(parts_, [&](std::size_t part) {
      const Range places = part_of(places_, part, parts_);
      std::uint32_t count = 0;
      for (std::size_t p = places.from; p < places.to; ++p)
        count += place_[p] != kUnused && (place_[p] & kFirst) != 0;
      first_id[part + 1] = count;
    });
    for (std::size_t part = 1; part <= parts_; ++part) first_id[part] += first_id[part - 1];
    const std::size_t nodes = first_id[parts_];
    index_.texts_.resize(nodes);
    index_.nodes_.resize(nodes);
    on_threads(parts_, [&](std::size_t part) {
      const Range places = part_of(places_, part, parts_);
      std::uint32_t id = first_id[part];
      for (std::size_t p = places.from; p < places.to; ++p)
        if (place_[p] != kUnused && (place_[p] & kFirst) != 0) {
          index_.texts_[id] = text_[p];
          place_[p] = id++ | kFirst;
        }
    });
    // Every first place holds its id now: each other place takes the id of its text's first,
    // and each slot the id of the place it holds.
    on_threads(parts_, [&](std::size_t part) {
      const Range places = part_of(places_, part, parts_);
      for (std::size_t p = places.from; p < places.to; ++p)
        if ((place_[p] & kFirst) == 0) place_[p] = place_[place_[p]];
      const Range slots = part_of(index_.slots_.size(), part, parts_);
      for (std::size_t i = slots.from; i < slots.to; ++i) {
        Slot& slot = index_.slots_[i];
        if (slot.id_plus_one != 0) slot.id_plus_one = id_at(slot.id_plus_one - 1) + 1;
      }
    });
    text_ = {};
  }

  // Counting sort by node and kind keeps the table order within each.
  void place_rules() {
    const std::size_t terminals_from = kFields * rules_.size();
    for (std::size_t t = 0; t < terminals_.size(); ++t)
      index_.nodes_[id_at(terminals_from + t)].terminal = true;
    auto& first = index_.first_;
    first.assign(index_.texts_.size() * kChainedKindCount + 1, 0);
    auto slot_of_rule = [&](std::size_t r, ChainedKind kind) {
      return id_at(kFields * r) * kChainedKindCount + static_cast<std::size_t>(kind);
    };
    std::size_t r = 0;
    for (const Rule& rule : rules_) {
      if (const auto kind = kind_of(rule)) ++first[slot_of_rule(r, *kind) + 1];
      ++r;
    }
    for (std::size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
    std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
    index_.rules_.resize(first.back());
    r = 0;
    for (const Rule& rule : rules_) {
      if (const auto kind = kind_of(rule)) {
        const RuleTerms terms = rule_terms(rule);
        const bool two = *kind == ChainedKind::conjunction || *kind == ChainedKind::disjunction;
        index_.rules_[next[slot_of_rule(r, *kind)]++] = {
            &rule,
            *kind == ChainedKind::relational ? kNoNode : id_at(kFields * r + 1),
            two ? id_at(kFields * r + 2) : kNoNode,
            terms.certainty,
            terms.polarity1,
            terms.polarity2,
            terms.reversibility,
            *kind};
      }
      ++r;
    }
    for (std::size_t node = 0; node < index_.nodes_.size(); ++node) {
      index_.nodes_[node].first = first[node * kChainedKindCount];
      index_.nodes_[node].end = first[(node + 1) * kChainedKindCount];
    }
  }

  RuleIndex& index_;
  const Table<Rule>& rules_;
  const Table<TerminalNode>& terminals_;
  std::size_t places_ = 0;
  std::size_t parts_ = 1;
  std::vector<std::uint32_t> place_;
  std::vector<const Text*> text_;    // by place, of a named place only
  std::vector<std::uint8_t> shard_;  // by place
};

const RuleIndex::Slot* RuleIndex::slot_of(std::string_view text, std::uint32_t hash) const {
  std::size_t i = first_slot(hash);
  for (; slots_[i].id_plus_one != 0; i = next_slot(i)) {
    const Slot& slot = slots_[i];
    if (slot.hash == hash && slot.size == text.size() &&
        std::memcmp(slot.data, text.data(), text.size()) == 0)
      break;
  }
  return &slots_[i];
}

void RuleIndex::build(const Table<Rule>& rules, const Table<TerminalNode>& terminals,
                      unsigned threads) {
  clear();
  Builder(*this, rules, terminals, threads).build();
}

void RuleIndex::clear() {
  slots_.assign(kFirstSlots, Slot{});
  shard_bits_ = 0;
  shard_mask_ = kFirstSlots - 1;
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
  for (std::size_t from = 0; from < texts.size(); from += kAhead) {
    const std::size_t n = std::min(kAhead, texts.size() - from);
    for (std::size_t i = 0; i < n; ++i) {
      hashes[i] = text_hash(texts[from + i]);
      __builtin_prefetch(&slots_[first_slot(hashes[i])]);
    }
    for (std::size_t i = 0; i < n; ++i) {
      const Slot& first = slots_[first_slot(hashes[i])];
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
  const Slot* slot = slot_of(text, text_hash(text));
  return slot->id_plus_one == 0 ? kNoNode : slot->id_plus_one - 1;
}

}  // namespace vur
