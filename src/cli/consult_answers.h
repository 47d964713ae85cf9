// The answers file of `vurshell consult`: one answer a line, KEY = VALUE, for terminal nodes and
// formula variables, checked against the rule set before anything is asked.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/infer/consultation_io.h"
#include "engine/kb/fact_store.h"

namespace vur::cli {

// A line of the answers file that cannot be used: the line number and what is wrong (UTF-8).
class AnswersFileError : public std::runtime_error {
 public:
  AnswersFileError(long line, const std::string& what) : std::runtime_error(what), line_(line) {}
  long line() const { return line_; }

 private:
  long line_;
};

// "да", "нет", "yes", "no" in any letter case (CP866); none for any other text.
std::optional<Answer> yes_no_word(std::string_view cp866);
// The text without blanks and TABs at either end.
std::string_view trim_blanks(std::string_view text);

class AnswersFile {
 public:
  struct Entry {
    std::string key;  // CP866: the node text, or the lower-cased variable name
    long line = 0;
    bool node = false;  // a terminal node's answer; otherwise a variable's value
    NodeAnswer answer;  // node only
    double value = 0;   // variable only
    bool used = false;
  };

  AnswersFile() = default;
  // Reads the CP866 text of the file; a KEY that is the text of a terminal node of the store is
  // that node's answer, any other KEY names a variable (compared lower-cased). Throws
  // AnswersFileError for a line without "=", an empty KEY, a VALUE that does not fit its KEY or
  // a KEY given twice.
  AnswersFile(std::string_view text, const FactStore& store);

  // The answer for a node, marked as used; none when the file has none.
  std::optional<NodeAnswer> take_node(std::string_view node);
  std::optional<double> take_variable(std::string_view name);
  // The same without marking it used.
  std::optional<NodeAnswer> node_answer(std::string_view node) const;
  std::optional<double> variable(std::string_view name) const;
  // Entries the consultation never asked for, in file order.
  std::vector<Entry> unused() const;

 private:
  const Entry* find(std::string_view key, bool node) const;

  std::vector<Entry> entries_;
  // Node answers by the rule index's node ids (entry number plus one; 0: none). The index is the
  // store's: the store must outlive the lookups, its rules and terminal nodes unchanged.
  // Variables by their lower-cased names.
  const RuleIndex* nodes_ = nullptr;
  std::vector<std::uint32_t> node_entries_;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept {
      return std::hash<std::string_view>{}(name);
    }
  };
  std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> variable_entries_;
};

// The answers file of that name (as given on the command line), in UTF-8 or CP866 told apart as a
// rule file is. Throws PlatformError when it cannot be read, AnswersFileError as the constructor.
AnswersFile read_answers_file(const std::string& name, const FactStore& store);

}  // namespace vur::cli
