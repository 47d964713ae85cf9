// The answers file of `vurshell consult`: one answer a line, KEY = VALUE, for terminal nodes and
// formula variables, checked against the rule set before anything is asked.
//
// Thread safety: the const members of one AnswersFile may be called from several threads at
// once (vurshell test reads each case's answers so); the others need it to themselves.
#pragma once

#include <algorithm>
#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/kb/fact_store.h"
#include "engine/seam/consultation_io.h"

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
// A key as written: the text between double quotes when it stands in them (so that a node text
// with blanks at its ends can be a key), else the text itself.
std::string_view unquoted_key(std::string_view trimmed);

// visit(line, number) for each line of an answers text: LF, CR LF or a CR alone ends a line (a
// file saved with old Macintosh line ends is read line by line too). number counts from 1.
template <class Visit>
void for_each_answers_line(std::string_view text, Visit&& visit) {
  long number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view line = text.substr(0, end);
    std::size_t next = end + 1;
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++next;
    text.remove_prefix(std::min(next, text.size()));
    visit(line, ++number);
  }
}

// What becomes of a key that is neither a terminal node of the rule set nor a variable of its
// formulas: refused (a typing error would otherwise go unnoticed), or kept (for answers used with
// two versions of a rule set, where either may lack it): as a node's answer when its value is a
// yes or no, else as a variable.
enum class UnknownKeys { refused, kept };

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
  // AnswersFileError for a line without "=", an empty KEY, a VALUE that does not fit its KEY, a
  // KEY given twice or, unless unknown says otherwise, a KEY that is neither a terminal node nor
  // a variable any formula of the store uses. Lines whose first character after blanks is "#"
  // are comments.
  AnswersFile(std::string_view text, const FactStore& store,
              UnknownKeys unknown = UnknownKeys::refused);

  // One answer more, the text of a line (CP866), as given on the command line: it takes the
  // place of an answer for the same key in the file. Throws AnswersFileError with line 0 as the
  // constructor does.
  void add_answer(std::string_view line, const FactStore& store,
                  UnknownKeys unknown = UnknownKeys::refused);

  // The answer for a node, marked as used; none when the file has none.
  std::optional<NodeAnswer> take_node(const std::string& node);
  std::optional<double> take_variable(const std::string& name);
  // The same without marking it used.
  std::optional<NodeAnswer> node_answer(std::string_view node) const;
  std::optional<double> variable(std::string_view name) const;
  // Entries the consultation never asked for, in file order.
  std::vector<Entry> unused() const;

 private:
  Entry* find(std::string_view key, bool node);
  const Entry* find(std::string_view key, bool node) const;
  // The entry of a line that is no comment; none for a comment or an empty line.
  std::optional<Entry> read_line(std::string_view line, long number, const FactStore& store,
                                 UnknownKeys unknown);
  void add(Entry entry, bool replace);

  std::set<std::string> variables_;  // of the store's formulas, found once
  bool variables_found_ = false;

  std::vector<Entry> entries_;
  // Node and variable keys live apart: a variable "x" and a node "x" do not collide.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept {
      return std::hash<std::string_view>{}(key);
    }
  };
  using KeyIndex = std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>>;
  KeyIndex node_index_;
  KeyIndex variable_index_;
};

// The CP866 text of an answers file's bytes, UTF-8 or CP866 told apart as for a rule file.
// Throws PlatformError (naming the file) for a UTF-8 character without a CP866 form.
std::string answers_text(std::string bytes, const std::string& name);

// The answers file of that name (as given on the command line; "-" is in). Throws PlatformError
// when it cannot be read, AnswersFileError as the constructor.
AnswersFile read_answers_file(const std::string& name, const FactStore& store, std::istream& in);
AnswersFile read_answers_file(const std::string& name, const FactStore& store);

}  // namespace vur::cli
