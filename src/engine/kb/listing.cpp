#include "engine/kb/listing.h"

#include <algorithm>

#include "engine/kb/rule_kind.h"
#include "platform/cp866.h"
#include "platform/real_text.h"

namespace vur {

namespace {

// The listing as it is written: text, and line ends as '\n'.
class ListingOut {
 public:
  explicit ListingOut(std::string& text) : text_(text) {}
  void write(std::string_view text) { text_ += text; }
  void write_real(double value) {
    char digits[kMaxRealTextLength];
    text_.append(digits, write_real_text(digits, value));
  }
  void new_line() { text_ += '\n'; }

 private:
  std::string& text_;
};

// The words of the listing in CP866, made once rather than for every rule.
struct ListingWords {
  std::string yes = "д"_cp;
  std::string no = "н"_cp;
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

const ListingWords& words() {
  static const ListingWords kWords;
  return kWords;
}

// Null for a value outside the known list.
const std::string* reversibility_text(const std::string& value) {
  const ListingWords& w = words();
  if (value == w.yes || value == "r") return &w.reversible;
  if (value == w.no || value == "n") return &w.non_reversible;
  return nullptr;
}

const std::string* polarity_text(const std::string& value) {
  const ListingWords& w = words();
  if (value == "neg") return &w.negated;
  if (value == "pos" || value == kEmpty) return &w.blank;
  return nullptr;
}

// A rule with a value outside the known lists is left out altogether.
void write_rule(ListingOut& out, const Rule& rule) {
  const ListingWords& w = words();
  const std::string* reversibility = reversibility_text(rule.reversibility);
  const std::string* polarity1 = polarity_text(rule.polarity1);
  const std::string* polarity2 = polarity_text(rule.polarity2);
  if (!reversibility || !polarity1 || !polarity2) return;

  out.write(w.rule);
  out.write(*reversibility);
  out.write(w.certainty);
  out.write_real(rule.certainty);
  out.new_line();
  out.write(w.if_);
  out.write(rule.premise1);
  out.write(*polarity1);
  const auto kind = rule_kind(rule);
  if (has_two_premises(kind)) {
    out.new_line();
    out.write(rule.kind == "a" ? w.and_ : w.or_);
    out.write(rule.premise2);
    out.write(*polarity2);
  } else if (!kind) {
    // An unknown kind: no conclusion line, but its premise line is ended so that the next entry
    // is not run into it.
    out.new_line();
    return;
  }
  out.new_line();
  out.write(w.then);
  out.write(rule.conclusion);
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
    out.write(words().goal);
    out.write(d.variable);
    out.write(",");
    out.write(words().expression);
    out.write(d.expression);
    out.write(")");
    out.new_line();
  });
  write_part(from, to, store.terminal_node, [&](const TerminalNode& node) {
    out.write(words().fact);
    out.write(node.text);
    out.write(").");
    out.new_line();
  });
  write_part(from, to, store.hypotesis_node, [&](const HypotesisNode& node) {
    out.write(words().hypothesis);
    out.write(node.text);
    out.write(").");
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
                            std::string& out) {
  ListingOut listing(out);
  write_entries(listing, store, from, to);
}

}  // namespace vur
