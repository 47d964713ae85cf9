#include "cli/consult_answers.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <span>
#include <sstream>
#include <utility>

#include "cli/formula_variables.h"
#include "cli/input_files.h"
#include "engine/formula/formula_tokens.h"
#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/real_text.h"
#include "platform/system_services.h"

namespace vur::cli {

namespace {

std::string in_quotes(std::string_view cp866) {
  return "«" + cp866::to_utf8(cp866) + "»";
}

}  // namespace

std::optional<Answer> yes_no_word(std::string_view cp866) {
  if (cp866.size() > 3) return std::nullopt;  // longer than every word
  const std::string word = lower_case(cp866);
  if (word == "да"_cp || word == "yes") return Answer::yes;
  if (word == "нет"_cp || word == "no") return Answer::no;
  return std::nullopt;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string_view unquoted_key(std::string_view trimmed) {
  if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"')
    return trimmed.substr(1, trimmed.size() - 2);
  return trimmed;
}

std::optional<AnswerLines::Line> AnswerLines::cut(std::string_view line, const char* base,
                                                  long number, const char*& refused) {
  refused = nullptr;
  line = trim_blanks(line);
  if (line.empty() || line.front() == '#') return std::nullopt;
  const std::size_t eq = line.rfind('=');
  if (eq == std::string_view::npos) {
    refused = "ожидается КЛЮЧ = ЗНАЧЕНИЕ";
    return std::nullopt;
  }
  const std::string_view key = unquoted_key(trim_blanks(line.substr(0, eq)));
  if (key.empty()) {
    refused = "пустой ключ перед «=»";
    return std::nullopt;
  }
  const std::string_view value = trim_blanks(line.substr(eq + 1));
  return Line{static_cast<std::size_t>(key.data() - base),
              static_cast<std::size_t>(value.data() - base), number,
              static_cast<std::uint32_t>(key.size()), static_cast<std::uint32_t>(value.size())};
}

AnswerLines::AnswerLines(std::string cp866_text) : text_(std::move(cp866_text)) {
  lines_.reserve(static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1);
  for_each_answers_line(text_, [&](std::string_view line, long number) {
    if (error_) return;  // the lines after a refused one are not read
    if (auto cut_line = cut(line, text_.data(), number, error_))
      lines_.push_back(*cut_line);
    else if (error_)
      error_line_ = number;
  });
}

AnswersFile::AnswersFile(std::string_view text, const FactStore& store, UnknownKeys unknown)
    : AnswersFile(AnswerLines(std::string(text)), store, unknown) {}

AnswersFile::AnswersFile(AnswerLines lines, const FactStore& store, UnknownKeys unknown) {
  add_lines(lines, store, unknown);
}

AnswersFile::AnswersFile(AnswerLines lines, const FactStore& store, std::set<std::string> variables)
    : variables_(std::move(variables)), variables_found_(true) {
  add_lines(lines, store, UnknownKeys::refused);
}

void AnswersFile::add_lines(AnswerLines& lines, const FactStore& store, UnknownKeys unknown) {
  std::size_t words = 0;
  for (const AnswerLines::Line& line : lines.lines_)
    words += kHeaderWords + (line.key_size + 7) / 8;
  records_.reserve(words);
  std::size_t slots = 16;
  while (slots < 2 * (lines.lines_.size() + 1)) slots *= 2;
  slots_.assign(slots, Slot{});
  // The keys are looked up in the rule index a batch at a time: each lookup of a large index
  // mostly waits for memory, and in a batch they wait side by side.
  constexpr std::size_t kBatch = 1024;
  std::string_view keys[kBatch];
  NodeId ids[kBatch];
  const RuleIndex& index = store.rule_index();
  const std::string_view text = lines.text_;
  for (std::size_t from = 0; from < lines.lines_.size(); from += kBatch) {
    const std::size_t n = std::min(kBatch, lines.lines_.size() - from);
    for (std::size_t i = 0; i < n; ++i) {
      const AnswerLines::Line& line = lines.lines_[from + i];
      keys[i] = text.substr(line.key_at, line.key_size);
    }
    index.find_all(std::span<const std::string_view>(keys, n), std::span<NodeId>(ids, n));
    for (std::size_t i = 0; i < n; ++i) {
      const bool terminal = ids[i] != kNoNode && index.terminal(ids[i]);
      add(read_entry(lines.text_, lines.lines_[from + i], terminal, store, unknown), false);
    }
  }
  if (lines.error_) throw AnswersFileError(lines.error_line_, lines.error_);
}

void AnswersFile::add_answer(std::string_view line, const FactStore& store, UnknownKeys unknown) {
  std::string text(line);
  const char* refused = nullptr;
  const auto cut = AnswerLines::cut(text, text.data(), 0, refused);
  if (refused) throw AnswersFileError(0, refused);
  if (!cut) return;  // a comment
  const bool terminal =
      store.is_terminal(std::string_view(text).substr(cut->key_at, cut->key_size));
  add(read_entry(text, *cut, terminal, store, unknown), true);
}

AnswersFile::Kept AnswersFile::read_entry(std::string& text, const AnswerLines::Line& line,
                                          bool terminal, const FactStore& store,
                                          UnknownKeys unknown) {
  const long number = line.number;
  const std::string_view value = std::string_view(text).substr(line.value_at, line.value_size);
  Kept kept;
  kept.key = std::string_view(text).substr(line.key_at, line.key_size);
  kept.line = number;
  // With unknown keys kept, a yes or no tells a node of another version of the rule set.
  const std::optional<Answer> word = yes_no_word(value);
  kept.node = terminal || (unknown == UnknownKeys::kept && word.has_value());
  if (kept.node) {
    if (word) {
      kept.kind = *word;
    } else if (auto number_value = parse_typed_number(value)) {
      if (!(*number_value >= -1.0 && *number_value <= 1.0))
        throw AnswersFileError(number, "коэффициент " + cp866::to_utf8(value) + " для " +
                                           in_quotes(kept.key) +
                                           " не входит в интервал [-1.0...1.0]");
      kept.kind = Answer::certainty;
      kept.number = *number_value;
    } else {
      throw AnswersFileError(number, "ответ для " + in_quotes(kept.key) +
                                         " должен быть да, нет или коэффициентом от -1 до 1");
    }
    return kept;
  }
  // A variable's key is kept lower-cased, in its place.
  for (std::size_t i = line.key_at; i < line.key_at + line.key_size; ++i)
    text[i] = static_cast<char>(lower_case(static_cast<std::uint8_t>(text[i])));
  if (unknown == UnknownKeys::refused) {
    if (!variables_found_) variables_ = formula_variables(store);
    variables_found_ = true;
    if (!variables_.contains(std::string(kept.key)))
      throw AnswersFileError(number, in_quotes(kept.key) +
                                         " не узел-факт этого набора правил и не переменная "
                                         "его формул");
  }
  const auto number_value = parse_typed_number(value, BarePoint::allowed);
  if (!number_value || !std::isfinite(*number_value))
    throw AnswersFileError(number, in_quotes(kept.key) +
                                       " не узел-факт этого набора правил, а значение "
                                       "переменной должно быть числом");
  kept.number = *number_value;
  return kept;
}

namespace {

std::uint32_t key_hash(std::string_view key, bool node) {
  const std::size_t h = std::hash<std::string_view>{}(key) ^ (node ? 0x9E3779B97F4A7C15ull : 0);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace

void AnswersFile::add(const Kept& kept, bool replace) {
  if (slots_.empty()) grow_slots();
  const std::uint32_t hash = key_hash(kept.key, kept.node);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  for (; slots_[i].at_plus_one != 0; i = (i + 1) & mask) {
    if (slots_[i].hash != hash) continue;
    const std::size_t at = slots_[i].at_plus_one - 1;
    const Header old = header(at);
    if (old.node != kept.node || key_of(at, old) != kept.key) continue;
    if (!replace)
      throw AnswersFileError(kept.line, "ключ " + in_quotes(kept.key) + " уже был в строке " +
                                            std::to_string(old.line));
    set_header(at, Header{kept.line, kept.number, old.key_size,
                          static_cast<std::uint8_t>(kept.kind), kept.node, false});
    return;
  }
  const std::size_t at = records_.size();
  if (at + 1 > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("answers file too large");
  records_.resize(at + kHeaderWords + (kept.key.size() + 7) / 8, 0);
  set_header(at, Header{kept.line, kept.number, static_cast<std::uint32_t>(kept.key.size()),
                        static_cast<std::uint8_t>(kept.kind), kept.node, false});
  std::memcpy(records_.data() + at + kHeaderWords, kept.key.data(), kept.key.size());
  slots_[i] = Slot{hash, static_cast<std::uint32_t>(at + 1)};
  if (2 * ++count_ >= slots_.size()) grow_slots();
}

void AnswersFile::grow_slots() {
  std::vector<Slot> old(slots_.empty() ? 16 : 2 * slots_.size(), Slot{});
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.at_plus_one == 0) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].at_plus_one != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

std::size_t AnswersFile::find(std::string_view key, bool node) const {
  if (slots_.empty()) return std::string_view::npos;
  const std::uint32_t hash = key_hash(key, node);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].at_plus_one != 0; i = (i + 1) & mask) {
    if (slots_[i].hash != hash) continue;
    const std::size_t at = slots_[i].at_plus_one - 1;
    const Header h = header(at);
    if (h.node == node && key_of(at, h) == key) return at;
  }
  return std::string_view::npos;
}

std::optional<NodeAnswer> AnswersFile::node_answer(std::string_view node) const {
  const std::size_t at = find(node, true);
  if (at == std::string_view::npos) return std::nullopt;
  return answer_of(header(at));
}

std::optional<double> AnswersFile::variable(std::string_view name) const {
  const std::size_t at = find(name, false);
  if (at == std::string_view::npos) return std::nullopt;
  return header(at).number;
}

std::optional<NodeAnswer> AnswersFile::take_node(std::string_view node) {
  const std::size_t at = find(node, true);
  if (at == std::string_view::npos) return std::nullopt;
  Header h = header(at);
  h.used = true;
  set_header(at, h);
  return answer_of(h);
}

std::optional<double> AnswersFile::take_variable(std::string_view name) {
  const std::size_t at = find(name, false);
  if (at == std::string_view::npos) return std::nullopt;
  Header h = header(at);
  h.used = true;
  set_header(at, h);
  return h.number;
}

std::vector<AnswersFile::Entry> AnswersFile::unused() const {
  std::vector<Entry> out;
  for (std::size_t at = 0; at < records_.size(); at = next_record(at)) {
    const Header h = header(at);
    if (h.used) continue;
    Entry& entry = out.emplace_back();
    entry.key = std::string(key_of(at, h));
    entry.line = static_cast<long>(h.line);
    entry.node = h.node;
    if (h.node)
      entry.answer = answer_of(h);
    else
      entry.value = h.number;
  }
  return out;
}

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
  std::istringstream no_input;
  return read_answers_file(name, store, no_input);
}

}  // namespace vur::cli
