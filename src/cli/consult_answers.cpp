#include "cli/consult_answers.h"

#include <cmath>
#include <filesystem>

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

AnswersFile::AnswersFile(std::string_view text, const FactStore& store)
    : nodes_(&store.rule_index()), node_entries_(nodes_->size(), 0) {
  long number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim_blanks(line);
    if (line.empty() || line.front() == '#') continue;

    const std::size_t eq = line.rfind('=');
    if (eq == std::string_view::npos) throw AnswersFileError(number, "ожидается КЛЮЧ = ЗНАЧЕНИЕ");
    Entry entry;
    entry.line = number;
    entry.key = std::string(trim_blanks(line.substr(0, eq)));
    const std::string value(trim_blanks(line.substr(eq + 1)));
    if (entry.key.empty()) throw AnswersFileError(number, "пустой ключ перед «=»");
    const NodeId id = nodes_->find(entry.key);
    entry.node = id != kNoNode && nodes_->terminal(id);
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
    } else {
      entry.key = lower_case(entry.key);
      const auto number_value = parse_typed_number(value, BarePoint::allowed);
      if (!number_value || !std::isfinite(*number_value))
        throw AnswersFileError(number, in_quotes(entry.key) +
                                           " не узел-факт этого набора правил, а значение "
                                           "переменной должно быть числом");
      entry.value = *number_value;
    }
    // Node and variable keys live apart: a variable "x" and a node "x" do not collide.
    if (const Entry* earlier = find(entry.key, entry.node))
      throw AnswersFileError(number, "ключ " + in_quotes(entry.key) + " уже был в строке " +
                                         std::to_string(earlier->line));
    if (entry.node)
      node_entries_[id] = static_cast<std::uint32_t>(entries_.size() + 1);
    else
      variable_entries_.emplace(entry.key, entries_.size());
    entries_.push_back(std::move(entry));
  }
}

const AnswersFile::Entry* AnswersFile::find(std::string_view key, bool node) const {
  if (!node) {
    auto it = variable_entries_.find(key);
    return it == variable_entries_.end() ? nullptr : &entries_[it->second];
  }
  const NodeId id = nodes_ ? nodes_->find(key) : kNoNode;
  if (id == kNoNode || id >= node_entries_.size() || node_entries_[id] == 0) return nullptr;
  return &entries_[node_entries_[id] - 1];
}

std::optional<NodeAnswer> AnswersFile::node_answer(std::string_view node) const {
  const Entry* entry = find(node, true);
  return entry ? std::optional<NodeAnswer>(entry->answer) : std::nullopt;
}

std::optional<double> AnswersFile::variable(std::string_view name) const {
  const Entry* entry = find(name, false);
  return entry ? std::optional<double>(entry->value) : std::nullopt;
}

std::optional<NodeAnswer> AnswersFile::take_node(std::string_view node) {
  const Entry* entry = find(node, true);
  if (!entry) return std::nullopt;
  entries_[static_cast<std::size_t>(entry - entries_.data())].used = true;
  return entry->answer;
}

std::optional<double> AnswersFile::take_variable(std::string_view name) {
  const Entry* entry = find(name, false);
  if (!entry) return std::nullopt;
  entries_[static_cast<std::size_t>(entry - entries_.data())].used = true;
  return entry->value;
}

std::vector<AnswersFile::Entry> AnswersFile::unused() const {
  std::vector<Entry> out;
  for (const Entry& e : entries_)
    if (!e.used) out.push_back(e);
  return out;
}

AnswersFile read_answers_file(const std::string& name, const FactStore& store) {
  return AnswersFile(rule_file_text(read_file_at(std::filesystem::path(name), from_fs_path(name))),
                     store);
}

}  // namespace vur::cli
