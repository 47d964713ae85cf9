#include "engine/kb/listing.h"

#include <optional>

#include "platform/cp866.h"
#include "platform/real_text.h"

namespace vur {

namespace {

// The listing as it is written: text, and line ends as '\n', handed on whenever a piece is full.
class ListingOut {
 public:
  explicit ListingOut(const std::function<void(std::string_view)>& sink) : sink_(sink) {
    text_.reserve(kPiece);
  }
  void write(std::string_view text) { text_ += text; }
  void write_real(double value) { text_ += real_to_text(value); }
  void new_line() {
    text_ += '\n';
    if (text_.size() >= kPiece) flush();
  }
  void flush() {
    if (!text_.empty()) sink_(text_);
    text_.clear();
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{1} << 16;
  const std::function<void(std::string_view)>& sink_;
  std::string text_;
};

std::optional<std::string> reversibility_text(const std::string& value) {
  if (value == "д"_cp || value == "r") return "(обратимое) "_cp;
  if (value == "н"_cp || value == "n") return "(необратимое) "_cp;
  return std::nullopt;
}

std::optional<std::string> polarity_text(const std::string& value) {
  if (value == "neg") return " ОТРИЦАЕТСЯ "_cp;
  if (value == "pos" || value == kEmpty) return " ";
  return std::nullopt;
}

// A rule with a value outside the known lists is left out altogether.
void write_rule(ListingOut& out, const Rule& rule) {
  const auto reversibility = reversibility_text(rule.reversibility);
  const auto polarity1 = polarity_text(rule.polarity1);
  const auto polarity2 = polarity_text(rule.polarity2);
  if (!reversibility || !polarity1 || !polarity2) return;

  out.write("ПРАВИЛО "_cp);
  out.write(*reversibility);
  out.write("коэффициент определенности: "_cp);
  out.write_real(rule.certainty);
  out.new_line();
  out.write("       ЕСЛИ "_cp);
  out.write(rule.premise1);
  out.write(*polarity1);
  if (rule.kind == "a" || rule.kind == "o") {
    out.new_line();
    out.write(rule.kind == "a" ? "       И "_cp : "       ИЛИ "_cp);
    out.write(rule.premise2);
    out.write(*polarity2);
  } else if (rule.kind != "s" && rule.kind != "f") {
    // An unknown kind: no conclusion line, but its premise line is ended so that the next entry
    // is not run into it.
    out.new_line();
    return;
  }
  out.new_line();
  out.write("       ТО   "_cp);
  out.write(rule.conclusion);
  out.new_line();
}

void write_entries(ListingOut& out, const FactStore& store) {
  for (const Rule& rule : store.vur) write_rule(out, rule);
  for (const Define& d : store.define) {
    out.write("ОБЩАЯ ЦЕЛЬ (переменная:"_cp);
    out.write(d.variable);
    out.write(",");
    out.write("выражение:"_cp);
    out.write(d.expression);
    out.write(")");
    out.new_line();
  }
  for (const TerminalNode& node : store.terminal_node) {
    out.write("ФАКТ ("_cp);
    out.write(node.text);
    out.write(").");
    out.new_line();
  }
  for (const HypotesisNode& node : store.hypotesis_node) {
    out.write("ГИПОТЕЗА ("_cp);
    out.write(node.text);
    out.write(").");
    out.new_line();
  }
}

}  // namespace

std::string listing_text(const FactStore& store) {
  std::string text;
  write_listing(store, [&](std::string_view piece) { text += piece; });
  return text;
}

void write_listing(const FactStore& store, const std::function<void(std::string_view)>& write) {
  ListingOut out(write);
  write_entries(out, store);
  out.flush();
}

}  // namespace vur
