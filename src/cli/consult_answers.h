// The answers file of `vurshell consult`: one answer a line, KEY = VALUE, for terminal nodes and
// formula variables, checked against the rule set before anything is asked.
//
// Thread safety: the const members of one AnswersFile may be called from several threads at
// once (vurshell test reads each case's answers so); the others need it to themselves. Its
// constructors may match a large file on threads of their own, and have ended them when they
// return.
#pragma once

#include <algorithm>
#include <cstdint>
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

// An answers text cut into its answer lines (KEY and VALUE, blanks and quotes taken off), before
// any of them is matched against a rule set: the part of the reading that needs no rule set, so
// that a large file can be read while the rule set loads. Comments and empty lines are left out.
// It stops at the first line without "=" or with an empty KEY; AnswersFile throws its error after
// those of the lines before it.
class AnswerLines {
 public:
  explicit AnswerLines(std::string cp866_text);
  std::size_t size() const { return lines_.size(); }

 private:
  friend class AnswersFile;
  struct Line {
    std::size_t key_at;
    std::size_t value_at;
    long number;
    std::uint32_t key_size;
    std::uint32_t value_size;
  };
  // The line's KEY and VALUE as places in the text at base; none for a comment or an empty
  // line, and none with refused set to the reason for a line that cannot be cut.
  static std::optional<Line> cut(std::string_view line, const char* base, long number,
                                 const char*& refused);

  std::string text_;
  std::vector<Line> lines_;
  long error_line_ = 0;  // 0: every line could be cut
  const char* error_ = nullptr;
};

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
  // The same for lines cut already.
  AnswersFile(AnswerLines lines, const FactStore& store,
              UnknownKeys unknown = UnknownKeys::refused);
  // The same with the variables of the store's formulas found already (formula_variables).
  AnswersFile(AnswerLines lines, const FactStore& store, std::set<std::string> variables);

  // One answer more, the text of a line (CP866), as given on the command line: it takes the
  // place of an answer for the same key in the file. Throws AnswersFileError with line 0 as the
  // constructor does.
  void add_answer(std::string_view line, const FactStore& store,
                  UnknownKeys unknown = UnknownKeys::refused);

  // The answer for a node, marked as used; none when the file has none.
  std::optional<NodeAnswer> take_node(std::string_view node);
  // The same for the terminal node of that id in index, whose text is text: found by the id when
  // the file was matched against index (the rule set unchanged since), else by the text.
  std::optional<NodeAnswer> take_node(NodeId node, std::string_view text, const RuleIndex& index);
  std::optional<double> take_variable(std::string_view name);
  // The same without marking it used.
  std::optional<NodeAnswer> node_answer(std::string_view node) const;
  std::optional<double> variable(std::string_view name) const;
  // Entries the consultation never asked for, in file order.
  std::vector<Entry> unused() const;
  // visit(key, line) for the same entries, without a copy of any (line 0: given by add_answer).
  template <class Visit>
  void for_each_unused(Visit&& visit) const {
    for (const Kept& kept : kept_)
      if (!kept.used) visit(key_of(kept), kept.line);
  }

 private:
  // An entry as kept: its key is a piece of text_, so that a large file makes no string of its
  // own for each line.
  struct Kept {
    std::size_t key_at;
    long line;
    double number;  // the certainty of a node's answer, or the variable's value
    std::uint32_t key_size;
    Answer kind;  // node only
    bool node;
    bool used;
  };
  std::string_view key_of(const Kept& kept) const {
    return std::string_view(text_).substr(kept.key_at, kept.key_size);
  }
  // The entries of the lines, in their order.
  void add_lines(const AnswerLines& lines, const FactStore& store, UnknownKeys unknown);
  // The position in kept_ of the entry the key got.
  std::string_view key_at(const AnswerLines::Line& line) const;
  // Where the entry of the key is, or null.
  Kept* find(std::string_view key, bool node);
  const Kept* find(std::string_view key, bool node) const;
  // The entry of a line cut already, its key at key_at in text_ (a variable's lower-cased there).
  Kept read_entry(const AnswerLines::Line& line, bool terminal, const FactStore& store,
                  UnknownKeys unknown);
  std::size_t add(const Kept& kept, bool replace);
  // The slot of the entry kept_[at], whose key has that hash; throws as add for a key that an
  // entry before it has.
  void take_slot(std::size_t at, std::uint32_t hash);
  // The slot of the entry with this key (of a node or not), or the empty one where it belongs.
  std::size_t slot_of(std::string_view key, bool node, std::uint32_t hash) const;
  void grow_slots();

  std::set<std::string> variables_;  // of the store's formulas, found once
  bool variables_found_ = false;

  // The texts of the keys: the file's text, then the lines given one by one.
  std::string text_;
  std::vector<Kept> kept_;
  // Open addressing over kept_, a power of two long and at most half full: the key's hash and its
  // entry's position plus one (0: free). Node and variable keys live apart: a variable "x" and a
  // node "x" do not collide.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t kept_plus_one = 0;
  };
  std::vector<Slot> slots_;
  // The entries of the terminal nodes of the rule index the keys were matched against, by node
  // id: the position in kept_ plus one, shifted left by two, and the answer's kind in the two low
  // bits (0: none). A yes or no is found so with one read far in memory (a certainty with two),
  // where its text's hash and the slot and the key it leads to are three.
  static constexpr std::size_t kMostNodeEntries = (std::size_t{1} << 30) - 1;
  std::uint32_t node_entry(std::size_t at) const;  // of kept_[at]
  const RuleIndex* matched_index_ = nullptr;
  std::vector<std::uint32_t> kept_of_node_;
};

// The CP866 text of an answers file's bytes, UTF-8 or CP866 told apart as for a rule file.
// Throws PlatformError (naming the file) for a UTF-8 character without a CP866 form.
std::string answers_text(std::string bytes, const std::string& name);

// The lines of the answers file of that name (as given on the command line; "-" is in), cut
// before a rule set is at hand. Throws PlatformError when it cannot be read.
AnswerLines read_answer_lines(const std::string& name, std::istream& in);

// The answers file of that name. Throws PlatformError when it cannot be read, AnswersFileError as
// the constructor.
AnswersFile read_answers_file(const std::string& name, const FactStore& store, std::istream& in);
AnswersFile read_answers_file(const std::string& name, const FactStore& store);

}  // namespace vur::cli
