#include "engine/kb/listing.h"

#include <algorithm>
#include <optional>

#include "engine/kb/rule_kind.h"
#include "platform/cp866.h"
#include "platform/real_text.h"

namespace vur {

namespace {

// The words of the listing, made once rather than for every rule: in CP866, or in UTF-8.
struct ListingWords {
  std::string reversible = "(обратимое) "_cp;
  std::string non_reversible = "(необратимое) "_cp;
  std::string negated = " ОТРИЦАЕТСЯ "_cp;
  std::string blank = " ";
  std::string rule = "ПРАВИЛО "_cp;
  std::string certainty = "коэффициент определенности: "_cp;
  std::string if_ = "       ЕСЛИ "_cp;
  std::string and_ = "       И "_cp;
  std::string or_ = "       ИЛИ "_cp;
  std::string then = "       ТО   "_cp;
  std::string goal = "ОБЩАЯ ЦЕЛЬ (переменная:"_cp;
  std::string expression = "выражение:"_cp;
  std::string fact = "ФАКТ ("_cp;
  std::string hypothesis = "ГИПОТЕЗА ("_cp;
};
using Word = std::string ListingWords::*;

const ListingWords& words(ListingEncoding encoding) {
  static const ListingWords kCp866;
  static const ListingWords kUtf8 = [] {
    ListingWords utf8;
    for (Word word :
         {&ListingWords::reversible, &ListingWords::non_reversible, &ListingWords::negated,
          &ListingWords::blank, &ListingWords::rule, &ListingWords::certainty, &ListingWords::if_,
          &ListingWords::and_, &ListingWords::or_, &ListingWords::then, &ListingWords::goal,
          &ListingWords::expression, &ListingWords::fact, &ListingWords::hypothesis})
      utf8.*word = cp866::to_utf8(utf8.*word);
    return utf8;
  }();
  return encoding == ListingEncoding::utf8 ? kUtf8 : kCp866;
}

// The listing as it is written: the words, the texts of the records (CP866, turned into UTF-8
// for a listing in UTF-8), ASCII punctuation and numbers, and line ends as '\n'.
class ListingOut {
 public:
  ListingOut(std::string& text, ListingEncoding encoding)
      : text_(text), utf8_(encoding == ListingEncoding::utf8), words_(words(encoding)) {}
  void word(Word word) { text_ += words_.*word; }
  void text(std::string_view cp866_text) {
    if (utf8_)
      cp866::append_utf8_text(text_, cp866_text);
    else
      text_ += cp866_text;
  }
  void ascii(std::string_view text) { text_ += text; }
  void real(double value) {
    char digits[kMaxRealTextLength];
    text_.append(digits, write_real_text(digits, value));
  }
  void new_line() { text_ += '\n'; }

 private:
  std::string& text_;
  bool utf8_;
  const ListingWords& words_;
};

// None for a value outside the known list.
std::optional<Word> reversibility_word(const std::string& value) {
  static const std::string kYes = "д"_cp;
  static const std::string kNo = "н"_cp;
  if (value == kYes || value == "r") return &ListingWords::reversible;
  if (value == kNo || value == "n") return &ListingWords::non_reversible;
  return std::nullopt;
}

std::optional<Word> polarity_word(const std::string& value) {
  if (value == "neg") return &ListingWords::negated;
  if (value == "pos" || value == kEmpty) return &ListingWords::blank;
  return std::nullopt;
}

// A rule with a value outside the known lists is left out altogether.
void write_rule(ListingOut& out, const Rule& rule) {
  const auto reversibility = reversibility_word(rule.reversibility);
  const auto polarity1 = polarity_word(rule.polarity1);
  const auto polarity2 = polarity_word(rule.polarity2);
  if (!reversibility || !polarity1 || !polarity2) return;

  out.word(&ListingWords::rule);
  out.word(*reversibility);
  out.word(&ListingWords::certainty);
  out.real(rule.certainty);
  out.new_line();
  out.word(&ListingWords::if_);
  out.text(rule.premise1);
  out.word(*polarity1);
  const auto kind = rule_kind(rule);
  if (has_two_premises(kind)) {
    out.new_line();
    out.word(rule.kind == "a" ? &ListingWords::and_ : &ListingWords::or_);
    out.text(rule.premise2);
    out.word(*polarity2);
  } else if (!kind) {
    // An unknown kind: no conclusion line, but its premise line is ended so that the next entry
    // is not run into it.
    out.new_line();
    return;
  }
  out.new_line();
  out.word(&ListingWords::then);
  out.text(rule.conclusion);
  out.new_line();
}

// The entries [from, to) of one table, from where they stand in the listing.
template <class Records, class Write>
void write_part(std::size_t& from, std::size_t& to, const Records& records, Write&& write) {
  const std::size_t size = records.size();
  if (from < size) {
    const std::size_t end = std::min(to, size);
    auto record = records.iterator_at(from);
    for (std::size_t i = from; i < end; ++i) write(*record++);
  }
  from = from > size ? from - size : 0;
  to = to > size ? to - size : 0;
}

void write_entries(ListingOut& out, const FactStore& store, std::size_t from, std::size_t to) {
  write_part(from, to, store.vur, [&](const Rule& rule) { write_rule(out, rule); });
  write_part(from, to, store.define, [&](const Define& d) {
    out.word(&ListingWords::goal);
    out.text(d.variable);
    out.ascii(",");
    out.word(&ListingWords::expression);
    out.text(d.expression);
    out.ascii(")");
    out.new_line();
  });
  write_part(from, to, store.terminal_node, [&](const TerminalNode& node) {
    out.word(&ListingWords::fact);
    out.text(node.text);
    out.ascii(").");
    out.new_line();
  });
  write_part(from, to, store.hypotesis_node, [&](const HypotesisNode& node) {
    out.word(&ListingWords::hypothesis);
    out.text(node.text);
    out.ascii(").");
    out.new_line();
  });
}

}  // namespace

std::string listing_text(const FactStore& store) {
  std::string text;
  append_listing_entries(store, 0, listing_entries(store), text);
  return text;
}

std::size_t listing_entries(const FactStore& store) {
  return store.vur.size() + store.define.size() + store.terminal_node.size() +
         store.hypotesis_node.size();
}

void append_listing_entries(const FactStore& store, std::size_t from, std::size_t to,
                            std::string& out, ListingEncoding encoding) {
  ListingOut listing(out, encoding);
  write_entries(listing, store, from, to);
}

}  // namespace vur
