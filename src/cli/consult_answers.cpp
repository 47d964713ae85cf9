#include "cli/consult_answers.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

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

std::string in_quotes(const std::string& cp866) {
  return "«" + cp866::to_utf8(cp866) + "»";
}

}  // namespace

std::optional<Answer> yes_no_word(std::string_view cp866) {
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

AnswersFile::AnswersFile(std::string_view text, const FactStore& store, UnknownKeys unknown) {
  // About one entry a line: a large file is not rehashed and moved as it grows.
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  entries_.reserve(lines + 1);
  node_index_.reserve(lines + 1);
  for_each_answers_line(text, [&](std::string_view line, long number) {
    if (auto entry = read_line(line, number, store, unknown)) add(std::move(*entry), false);
  });
}

void AnswersFile::add_answer(std::string_view line, const FactStore& store, UnknownKeys unknown) {
  if (auto entry = read_line(line, 0, store, unknown)) add(std::move(*entry), true);
}

std::optional<AnswersFile::Entry> AnswersFile::read_line(std::string_view line, long number,
                                                         const FactStore& store,
                                                         UnknownKeys unknown) {
  line = trim_blanks(line);
  if (line.empty() || line.front() == '#') return std::nullopt;

  const std::size_t eq = line.rfind('=');
  if (eq == std::string_view::npos) throw AnswersFileError(number, "ожидается КЛЮЧ = ЗНАЧЕНИЕ");
  Entry entry;
  entry.line = number;
  entry.key = std::string(unquoted_key(trim_blanks(line.substr(0, eq))));
  const std::string value(trim_blanks(line.substr(eq + 1)));
  if (entry.key.empty()) throw AnswersFileError(number, "пустой ключ перед «=»");
  // With unknown keys kept, a yes or no tells a node of another version of the rule set.
  entry.node = store.is_terminal(entry.key) ||
               (unknown == UnknownKeys::kept && yes_no_word(value).has_value());
  if (entry.node) {
    if (auto word = yes_no_word(value)) {
      entry.answer = NodeAnswer{*word};
    } else if (auto number_value = parse_typed_number(value)) {
      if (!(*number_value >= -1.0 && *number_value <= 1.0))
        throw AnswersFileError(number, "коэффициент " + cp866::to_utf8(value) + " для " +
                                           in_quotes(entry.key) +
                                           " не входит в интервал [-1.0...1.0]");
      entry.answer = NodeAnswer{Answer::certainty, *number_value};
    } else {
      throw AnswersFileError(number, "ответ для " + in_quotes(entry.key) +
                                         " должен быть да, нет или коэффициентом от -1 до 1");
    }
    return entry;
  }
  entry.key = lower_case(entry.key);
  if (unknown == UnknownKeys::refused) {
    if (!variables_found_) variables_ = formula_variables(store);
    variables_found_ = true;
    if (!variables_.contains(entry.key))
      throw AnswersFileError(number, in_quotes(entry.key) +
                                         " не узел-факт этого набора правил и не переменная "
                                         "его формул");
  }
  const auto number_value = parse_typed_number(value, BarePoint::allowed);
  if (!number_value || !std::isfinite(*number_value))
    throw AnswersFileError(number, in_quotes(entry.key) +
                                       " не узел-факт этого набора правил, а значение "
                                       "переменной должно быть числом");
  entry.value = *number_value;
  return entry;
}

void AnswersFile::add(Entry entry, bool replace) {
  auto& index = entry.node ? node_index_ : variable_index_;
  const auto [it, fresh] = index.emplace(entry.key, entries_.size());
  if (fresh) {
    entries_.push_back(std::move(entry));
  } else if (replace) {
    entries_[it->second] = std::move(entry);
  } else {
    throw AnswersFileError(entry.line, "ключ " + in_quotes(entry.key) + " уже был в строке " +
                                           std::to_string(entries_[it->second].line));
  }
}

AnswersFile::Entry* AnswersFile::find(std::string_view key, bool node) {
  const auto& index = node ? node_index_ : variable_index_;
  auto it = index.find(key);
  return it == index.end() ? nullptr : &entries_[it->second];
}

const AnswersFile::Entry* AnswersFile::find(std::string_view key, bool node) const {
  const auto& index = node ? node_index_ : variable_index_;
  auto it = index.find(key);
  return it == index.end() ? nullptr : &entries_[it->second];
}

std::optional<NodeAnswer> AnswersFile::node_answer(std::string_view node) const {
  const Entry* entry = find(node, true);
  return entry ? std::optional<NodeAnswer>(entry->answer) : std::nullopt;
}

std::optional<double> AnswersFile::variable(std::string_view name) const {
  const Entry* entry = find(name, false);
  return entry ? std::optional<double>(entry->value) : std::nullopt;
}

std::optional<NodeAnswer> AnswersFile::take_node(const std::string& node) {
  Entry* entry = find(node, true);
  if (!entry) return std::nullopt;
  entry->used = true;
  return entry->answer;
}

std::optional<double> AnswersFile::take_variable(const std::string& name) {
  Entry* entry = find(name, false);
  if (!entry) return std::nullopt;
  entry->used = true;
  return entry->value;
}

std::vector<AnswersFile::Entry> AnswersFile::unused() const {
  std::vector<Entry> out;
  for (const Entry& e : entries_)
    if (!e.used) out.push_back(e);
  return out;
}

std::string answers_text(std::string bytes, const std::string& name) {
  return rule_file_text(std::move(bytes),
                        name == kStandardInput ? "стандартный ввод"_cp : cp866::from_utf8(name));
}

AnswersFile read_answers_file(const std::string& name, const FactStore& store, std::istream& in) {
  return AnswersFile(answers_text(read_input_bytes(name, in), name), store);
}

AnswersFile read_answers_file(const std::string& name, const FactStore& store) {
  std::istringstream no_input;
  return read_answers_file(name, store, no_input);
}

}  // namespace vur::cli
