/*
 * Turns an answers text into entries that a consultation takes by node or by variable name.
 * AnswerLines cuts the text into places of keys and values; AnswersFile takes the text over, looks
 * the keys up in the store's rule index, checks each value in read_entry and enters the key in a
 * hash table. The cut lines, the entries and the slots refer to each other by offset or position,
 * so the text can move or grow. add_answer puts single lines on top later. The take functions mark
 * an entry as used, and unused() lists what was left.
 */
#include "cli/consult_answers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <filesystem>
#include <span>
#include <sstream>
#include <utility>

#include "cli/formula_variables.h"
#include "cli/input_files.h"
#include "engine/formula/formula_tokens.h"
#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/cpu_count.h"
#include "platform/file_names.h"
#include "platform/probed_slots.h"
#include "platform/real_text.h"
#include "platform/system_services.h"
#include "platform/worker_threads.h"

namespace vur::cli {

namespace {

std::string in_quotes(std::string_view cp866) {
  return "«" + cp866::to_utf8(cp866) + "»";
}

AnswersFileError given_twice(std::string_view key, long line, long first_line) {
  return AnswersFileError(
      line, "ключ " + in_quotes(key) + " уже был в строке " + std::to_string(first_line));
}

}  // namespace

std::optional<Answer> yes_no_word(std::string_view cp866) {
  // The size is in bytes, and CP866 has one byte a letter: "нет" is 3 long, as "yes" is.
  if (cp866.size() > 3) return std::nullopt;  // longer than every word
  const std::string word = lower_case(cp866);
  if (word == "да"_cp || word == "yes") return Answer::yes;
  if (word == "нет"_cp || word == "no") return Answer::no;
  return std::nullopt;
}

// The result is a piece of the same storage, which cut relies on when it turns views into offsets.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string_view unquoted_key(std::string_view trimmed) {
  // The size test keeps a lone quote from counting as both the opening and the closing one. Only
  // one pair is taken off.
  if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"')
    return trimmed.substr(1, trimmed.size() - 2);
  return trimmed;
}

// Gives offsets from base, not views: the text is moved from AnswerLines into AnswersFile later,
// and a short string's characters change address when it moves.
std::optional<AnswerLines::Line> AnswerLines::cut(std::string_view line, const char* base,
                                                  long number, const char*& refused) {
  // Cleared first, since the caller tells a comment from a refused line only by this being null or
  // not.
  refused = nullptr;
  line = trim_blanks(line);
  if (line.empty() || line.front() == '#') return std::nullopt;
  // The last "=" divides the line, so a key may hold one itself: "a = b = 5" gives the key "a = b"
  // and the value "5".
  const std::size_t eq = line.rfind('=');
  if (eq == std::string_view::npos) {
    refused = "ожидается КЛЮЧ = ЗНАЧЕНИЕ";
    return std::nullopt;
  }
  // Blanks outside the quotes go first, then the quotes; blanks inside them stay part of the key.
  const std::string_view key = unquoted_key(trim_blanks(line.substr(0, eq)));
  // Reached by "= 5" as well as by "\"\" = 5".
  if (key.empty()) {
    refused = "пустой ключ перед «=»";
    return std::nullopt;
  }
  // Nothing after "=" still gives a view into the text, so the offset below holds; an empty value
  // is judged in read_entry.
  const std::string_view value = trim_blanks(line.substr(eq + 1));
  return Line{static_cast<std::size_t>(key.data() - base),
              static_cast<std::size_t>(value.data() - base), number,
              static_cast<std::uint32_t>(key.size()), static_cast<std::uint32_t>(value.size())};
}

AnswerLines::AnswerLines(std::string cp866_text) : text_(std::move(cp866_text)) {
  // Enough for lines ended by LF; with a CR alone as line end the count falls short and the vector
  // grows as it goes.
  lines_.reserve(static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1);
  for_each_answers_line(text_, [&](std::string_view line, long number) {
    if (error_) return;  // the lines after a refused one are not read
    if (auto cut_line = cut(line, text_.data(), number, error_))
      lines_.push_back(*cut_line);
    else if (error_)
      error_line_ = number;
  });
}

namespace {

// The node flag changes the hash, so a node and a variable of the same text usually start at
// different slots. Equal hashes do no harm, as slot_of compares the flag and the text too.
std::uint32_t key_hash(std::string_view key, bool node) {
  const std::size_t h = std::hash<std::string_view>{}(key) ^ (node ? 0x9E3779B97F4A7C15ull : 0);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace

AnswersFile::AnswersFile(std::string_view text, const FactStore& store, UnknownKeys unknown)
    : AnswersFile(AnswerLines(std::string(text)), store, unknown) {}

// Only the text is moved out of lines; its offsets and its error are still read by add_lines and
// now apply to text_.
AnswersFile::AnswersFile(AnswerLines lines, const FactStore& store, UnknownKeys unknown)
    : text_(std::move(lines.text_)) {
  add_lines(lines, store, unknown);
}

// With the variables given, read_entry has nothing shared to fill in, which lets add_lines use
// several threads.
AnswersFile::AnswersFile(AnswerLines lines, const FactStore& store, std::set<std::string> variables)
    : variables_(std::move(variables)), variables_found_(true), text_(std::move(lines.text_)) {
  add_lines(lines, store, UnknownKeys::refused);
}

void AnswersFile::add_lines(const AnswerLines& lines, const FactStore& store, UnknownKeys unknown) {
  const std::size_t n = lines.lines_.size();
  // More than twice as many slots as lines, so take_slot need not grow the table and a free slot
  // remains to end each search: 7 lines get 16 slots, 8 lines get 32.
  std::size_t slots = 16;
  while (slots < 2 * (n + 1)) slots *= 2;
  slots_.assign(slots, Slot{});
  const RuleIndex& index = store.rule_index();
  matched_index_ = &index;
  kept_of_node_.assign(index.size(), 0);
  static_assert(static_cast<int>(Answer::certainty) < 4, "an answer's kind fits two bits");
  if (n >= kMostNodeEntries) {
    // More lines than an entry can name: the answers are found by their texts.
    matched_index_ = nullptr;
    kept_of_node_ = {};
  }
  // Each line's entry is made in its place in kept_ first, a batch of lines at a time on every
  // processor: the lookups in a large index mostly wait for memory. The keys' slots are taken
  // after, in file order, so that the error of the first line that cannot be used is the one
  // thrown, as when the lines are read one by one.
  kept_.resize(n);
  std::vector<NodeId> terminal_ids(n);  // kNoNode for a variable's line
  std::vector<std::uint32_t> hashes(n);
  constexpr std::size_t kBatch = 1024;
  const std::size_t batches = (n + kBatch - 1) / kBatch;
  // The first line of each batch that cannot be used, and its error.
  struct Refused {
    // The largest value means no refusal: the minimum taken in the second pass then leaves the
    // batch whole.
    std::size_t at = ~std::size_t{0};
    std::exception_ptr error;
  };
  // One element a batch, and a batch belongs to one worker, so these are written without a lock.
  std::vector<Refused> refused(batches);
  // Without the variables found yet, the first variable's line finds them: one thread then.
  const bool one_thread = unknown == UnknownKeys::refused && !variables_found_;
  // Eight batches begin at 7169 lines; below that the work stays on one thread.
  const unsigned threads =
      one_thread || batches < 8 ? 1u : std::min<unsigned>(usable_processors(), 16u);
  // Relaxed order is enough: the counter only has to hand out different numbers and carries no
  // other data between the workers.
  std::atomic<std::size_t> next_batch{0};
  run_workers(threads, [&](unsigned) {
    std::string_view keys[kBatch];
    NodeId ids[kBatch];
    for (std::size_t b; (b = next_batch.fetch_add(1, std::memory_order_relaxed)) < batches;) {
      const std::size_t from = b * kBatch;
      const std::size_t count = std::min(kBatch, n - from);
      // Keys are looked up as written, before read_entry may lower-case them in text_. Each line's
      // key has bytes of its own there, so workers changing different lines do not meet.
      for (std::size_t i = 0; i < count; ++i) keys[i] = key_at(lines.lines_[from + i]);
      index.find_all(std::span<const std::string_view>(keys, count), std::span<NodeId>(ids, count));
      for (std::size_t i = 0; i < count; ++i) {
        // A key that is a node but not a terminal one is treated like a key that is not in the
        // index.
        const bool terminal = ids[i] != kNoNode && index.terminal(ids[i]);
        try {
          kept_[from + i] = read_entry(lines.lines_[from + i], terminal, store, unknown);
        } catch (const AnswersFileError&) {
          refused[b] = Refused{from + i, std::current_exception()};
          // The rest of the batch is not needed: the pass below throws at this line or before it.
          break;
        }
        terminal_ids[from + i] = terminal ? ids[i] : kNoNode;
        // Hashed only after read_entry, since that decides whether the key is a node's and may
        // change its letters.
        hashes[from + i] = key_hash(key_of(kept_[from + i]), kept_[from + i].node);
      }
    }
  });
  for (std::size_t b = 0; b < batches; ++b) {
    const std::size_t from = b * kBatch;
    // Lines before the refused one still take their slots, so a key given twice earlier in the
    // file is reported first.
    const std::size_t to = std::min(refused[b].at, std::min(from + kBatch, n));
    // Where each line's slot is looked for is fetched for the whole batch first, so that these
    // reads, too, wait side by side.
    for (std::size_t i = from; i < to; ++i)
      __builtin_prefetch(&slots_[hashes[i] & (slots_.size() - 1)]);
    for (std::size_t i = from; i < to; ++i) {
      take_slot(i, hashes[i]);
      if (terminal_ids[i] != kNoNode && matched_index_)
        kept_of_node_[terminal_ids[i]] = node_entry(i);
    }
    if (refused[b].error) std::rethrow_exception(refused[b].error);
  }
  // Cutting stopped at this line, so every line handled above stands before it, and their errors
  // have gone first.
  if (lines.error_) throw AnswersFileError(lines.error_line_, lines.error_);
}

// The text is appended even when the key is there already; the older copy of the key then just
// stays in text_ unreferenced. Line number 0 marks the entry as not from the file.
void AnswersFile::add_answer(std::string_view line, const FactStore& store, UnknownKeys unknown) {
  // The line's text goes after the texts of the keys so far; a refused line is taken off again.
  const std::size_t base = text_.size();
  text_ += line;
  try {
    const char* refused = nullptr;
    const auto cut =
        AnswerLines::cut(std::string_view(text_).substr(base), text_.data(), 0, refused);
    if (refused) throw AnswersFileError(0, refused);
    if (!cut) {  // a comment
      text_.resize(base);
      return;
    }
    const RuleIndex& index = store.rule_index();
    const NodeId node = index.find(key_at(*cut));
    const bool terminal = node != kNoNode && index.terminal(node);
    // The position is that of the replaced entry or of a new one at the end; either way the node's
    // entry below must be made anew, since it holds the answer's kind.
    const std::size_t at = add(read_entry(*cut, terminal, store, unknown), true);
    // Also true for an object made by the default constructor, which was matched against no index.
    if (&index != matched_index_) {
      // Matched against another rule set: the answers are found by their texts from now on.
      matched_index_ = nullptr;
      kept_of_node_ = {};
    } else if (terminal && at < kMostNodeEntries) {
      kept_of_node_[node] = node_entry(at);
    } else if (terminal) {
      // The position no longer fits an entry, so all lookups by id are given up, not just this
      // one.
      matched_index_ = nullptr;
      kept_of_node_ = {};
    }
  } catch (...) {
    text_.resize(base);
    throw;
  }
}

std::string_view AnswersFile::key_at(const AnswerLines::Line& line) const {
  return std::string_view(text_).substr(line.key_at, line.key_size);
}

// Touches neither kept_ nor slots_, so workers can call it side by side; the caller stores the
// result.
AnswersFile::Kept AnswersFile::read_entry(const AnswerLines::Line& line, bool terminal,
                                          const FactStore& store, UnknownKeys unknown) {
  const long number = line.number;
  const std::string_view value = std::string_view(text_).substr(line.value_at, line.value_size);
  Kept kept{line.key_at, number, 0, line.key_size, Answer::yes, false, false};
  // With unknown keys kept, a yes or no tells a node of another version of the rule set.
  const std::optional<Answer> word = yes_no_word(value);
  // With unknown keys kept, "x = да" for an absent x becomes a node's answer, and "x = 0.5" a
  // variable.
  kept.node = terminal || (unknown == UnknownKeys::kept && word.has_value());
  if (kept.node) {
    if (word) {
      kept.kind = *word;
    } else if (auto number_value = parse_typed_number(value)) {
      // Written as a negation so that a NaN, which fails both comparisons, is refused too.
      if (!(*number_value >= -1.0 && *number_value <= 1.0))
        throw AnswersFileError(number, "коэффициент " + cp866::to_utf8(value) + " для " +
                                           in_quotes(key_at(line)) +
                                           " не входит в интервал [-1.0...1.0]");
      kept.kind = Answer::certainty;
      kept.number = *number_value;
    } else {
      throw AnswersFileError(number, "ответ для " + in_quotes(key_at(line)) +
                                         " должен быть да, нет или коэффициентом от -1 до 1");
    }
    // A node's key keeps its letter case, unlike a variable's below.
    return kept;
  }
  // A variable's key is kept lower-cased, in its place.
  for (std::size_t i = line.key_at; i < line.key_at + line.key_size; ++i)
    text_[i] = static_cast<char>(lower_case(static_cast<std::uint8_t>(text_[i])));
  const std::string_view key = key_at(line);
  if (unknown == UnknownKeys::refused) {
    if (!variables_found_) {  // on one thread (see add_lines)
      variables_ = formula_variables(store);
      variables_found_ = true;
    }
    if (!variables_.contains(std::string(key)))
      throw AnswersFileError(number, in_quotes(key) +
                                         " не узел-факт этого набора правил и не переменная "
                                         "его формул");
  }
  const auto number_value = parse_typed_number(value, BarePoint::allowed);
  // A variable has no range to keep to, only finiteness.
  if (!number_value || !std::isfinite(*number_value))
    throw AnswersFileError(number, in_quotes(key) +
                                       " не узел-факт этого набора правил, а значение "
                                       "переменной должно быть числом");
  kept.number = *number_value;
  return kept;
}

std::size_t AnswersFile::add(const Kept& kept, bool replace) {
  // slot_of needs at least one slot, and a default-made object has none.
  if (slots_.empty()) grow_slots();
  const std::uint32_t hash = key_hash(key_of(kept), kept.node);
  const std::size_t i = slot_of(key_of(kept), kept.node, hash);
  if (const std::uint32_t held = slots_[i].kept_plus_one; held != 0) {
    Kept& old = kept_[held - 1];
    if (!replace) throw given_twice(key_of(kept), kept.line, old.line);
    // The entry keeps its position and slot, but takes the new key place and line, and counts as
    // unused again.
    old = kept;
    return held - 1;
  }
  kept_.push_back(kept);
  slots_[i] = Slot{hash, static_cast<std::uint32_t>(kept_.size())};
  // Grown after the insertion, so the next search finds a free slot: with 16 slots the 8th entry
  // doubles them.
  if (2 * kept_.size() >= slots_.size()) grow_slots();
  return kept_.size() - 1;
}

// For entries that add_lines has put in kept_ beforehand: it neither appends nor grows the table.
void AnswersFile::take_slot(std::size_t at, std::uint32_t hash) {
  const Kept& kept = kept_[at];
  const std::size_t i = slot_of(key_of(kept), kept.node, hash);
  if (const std::uint32_t held = slots_[i].kept_plus_one; held != 0)
    throw given_twice(key_of(kept), kept.line, kept_[held - 1].line);
  slots_[i] = Slot{hash, static_cast<std::uint32_t>(at + 1)};
}

// Steps on from the hash's slot, wrapping at the end: with 16 slots, hash 31 starts at 15 and goes
// on at 0. Without a free slot the search for an absent key would not end.
std::size_t AnswersFile::slot_of(std::string_view key, bool node, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  for (; slots_[i].kept_plus_one != 0; i = (i + 1) & mask) {
    // Differing hashes are passed over without reading the entry or its text.
    if (slots_[i].hash != hash) continue;
    const Kept& kept = kept_[slots_[i].kept_plus_one - 1];
    if (kept.node == node && key_of(kept) == key) break;
  }
  return i;
}

void AnswersFile::grow_slots() {
  // Doubling from 16 keeps the length a power of two, which the mask in slot_of depends on.
  move_probed_slots(slots_, slots_.empty() ? 16 : 2 * slots_.size(),
                    [](const Slot& slot) { return slot.kept_plus_one == 0; });
}

const AnswersFile::Kept* AnswersFile::find(std::string_view key, bool node) const {
  if (slots_.empty()) return nullptr;
  const std::uint32_t held = slots_[slot_of(key, node, key_hash(key, node))].kept_plus_one;
  return held != 0 ? &kept_[held - 1] : nullptr;
}

AnswersFile::Kept* AnswersFile::find(std::string_view key, bool node) {
  // The cast is sound because this overload runs on a non-const object.
  return const_cast<Kept*>(std::as_const(*this).find(key, node));
}

std::optional<NodeAnswer> AnswersFile::node_answer(std::string_view node) const {
  const Kept* kept = find(node, true);
  return kept ? std::optional<NodeAnswer>(NodeAnswer{kept->kind, kept->number}) : std::nullopt;
}

// The name is compared as given while the kept keys are lower-cased, so it must come lower-cased;
// the same holds for take_variable.
std::optional<double> AnswersFile::variable(std::string_view name) const {
  const Kept* kept = find(name, false);
  return kept ? std::optional<double>(kept->number) : std::nullopt;
}

std::optional<NodeAnswer> AnswersFile::take_node(std::string_view node) {
  Kept* kept = find(node, true);
  if (!kept) return std::nullopt;
  kept->used = true;
  return NodeAnswer{kept->kind, kept->number};
}

std::optional<NodeAnswer> AnswersFile::take_node(NodeId node, std::string_view text,
                                                 const RuleIndex& index) {
  // An id means something only in the index it came from; with another index, or an id beyond the
  // table, the text decides.
  if (&index != matched_index_ || node >= kept_of_node_.size()) return take_node(text);
  const std::uint32_t entry = kept_of_node_[node];
  // No search by text follows: for the matched index, zero already means that this node has no
  // answer.
  if (entry == 0) return std::nullopt;
  // Undoes node_entry: position 5 with kind 1 is stored as 6 * 4 + 1 = 25, and 25 gives back 6 - 1
  // = 5 and kind 1.
  Kept& kept = kept_[(entry >> 2) - 1];
  kept.used = true;  // a write: nothing waits for it
  const auto kind = static_cast<Answer>(entry & 3);
  return kind == Answer::certainty ? NodeAnswer{kind, kept.number} : NodeAnswer{kind};
}

// The position must be below kMostNodeEntries, or the shift loses its top bits; the callers check
// this.
std::uint32_t AnswersFile::node_entry(std::size_t at) const {
  const Kept& kept = kept_[at];
  return static_cast<std::uint32_t>(at + 1) << 2 | static_cast<std::uint32_t>(kept.kind);
}

std::optional<double> AnswersFile::take_variable(std::string_view name) {
  Kept* kept = find(name, false);
  if (!kept) return std::nullopt;
  kept->used = true;
  return kept->number;
}

std::vector<AnswersFile::Entry> AnswersFile::unused() const {
  std::vector<Entry> out;
  for (const Kept& kept : kept_) {
    if (kept.used) continue;
    Entry& entry = out.emplace_back();
    entry.key = std::string(key_of(kept));
    entry.line = kept.line;
    entry.node = kept.node;
    if (kept.node)
      entry.answer = NodeAnswer{kept.kind, kept.number};
    else
      entry.value = kept.number;
  }
  return out;
}

// The name serves error messages; for standard input, words stand in place of "-".
std::string answers_text(std::string bytes, const std::string& name) {
  return rule_file_text(std::move(bytes),
                        name == kStandardInput ? "стандартный ввод"_cp : cp866::from_utf8(name));
}

AnswerLines read_answer_lines(const std::string& name, std::istream& in) {
  return AnswerLines(answers_text(read_input_bytes(name, in), name));
}

AnswersFile read_answers_file(const std::string& name, const FactStore& store, std::istream& in) {
  return AnswersFile(read_answer_lines(name, in), store);
}

AnswersFile read_answers_file(const std::string& name, const FactStore& store) {
  // An empty stream takes the place of standard input, for callers that have none to offer.
  std::istringstream no_input;
  return read_answers_file(name, store, no_input);
}

}  // namespace vur::cli
