// Writing the fact store as a rule file.
#include <initializer_list>

#include "kb/rul_file.h"
#include "kb/rul_kinds.h"
#include "platform/real_text.h"
#include "platform/text_file_save.h"

namespace vur {

namespace {

using rul::Kind;

// Appends facts to a string owned by the caller, which must outlive the formatter. The fact()
// overload is chosen by record type, so a loop over a table needs no switch on the kind.
class FactFormatter {
 public:
  explicit FactFormatter(std::string& out) : out_(out) {}

  void open(Kind kind) {
    out_ += rul::kind_name(kind);
    out_ += '(';
  }
  // Ends the whole line, not just the parenthesis, so it suits the outermost fact alone.
  void close() { out_ += ")\r\n"; }
  void comma() { out_ += ','; }

  // Newline, double quote and backslash are escaped; every other byte goes out unchanged.
  void string(std::string_view s) {
    out_ += '"';
    // Unescaped runs are copied in one piece, with start marking the first byte not yet written.
    // For the three bytes a"b, the quote at i = 1 writes a, a backslash and the quote and moves
    // start to 2; the append after the loop then writes b.
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const char c = s[i];
      if (c != '\n' && c != '"' && c != '\\') continue;
      out_.append(s, start, i - start);
      out_ += '\\';
      // A newline is written as the letter n after the backslash, so a text with line breaks still
      // keeps its fact on one line.
      out_ += c == '\n' ? 'n' : c;
      start = i + 1;
    }
    out_.append(s, start);
    out_ += '"';
  }
  void real(double value) { append_real_text(out_, value); }

  // Writes the seven text fields in file order and the certainty last. Each text is followed by a
  // comma, so the number needs none before it. The caller supplies the kind name and the
  // parentheses.
  void rule_fields(const Rule& r) {
    for (const std::string* field : {&r.kind, &r.reversibility, &r.conclusion, &r.polarity1,
                                     &r.premise1, &r.polarity2, &r.premise2}) {
      string(*field);
      comma();
    }
    real(r.certainty);
  }

  // The flag carries no data, so its line is the bare kind name without parentheses.
  void fact(const AdjustFlag&) {
    out_ += rul::kind_name(Kind::adjustflag);
    out_ += "\r\n";
  }
  void fact(const ConvStack& r) { named(Kind::convstack, r.op); }
  void fact(const Danswer& r) { named_real(Kind::danswer, r.hypothesis, r.certainty); }
  // The kind is passed in because the vur, dbvur and tdbvur tables all hold Rule records, and the
  // type alone cannot tell them apart.
  void fact(Kind kind, const Rule& r) {
    open(kind);
    rule_fields(r);
    close();
  }
  void fact(const Define& r) {
    open(Kind::define);
    string(r.variable);
    comma();
    string(r.expression);
    close();
  }
  void fact(const Evidence& r) { named_real(Kind::evidence, r.node, r.certainty); }
  void fact(const HypotesisNode& r) { named(Kind::hypotesis_node, r.text); }
  void fact(const InferSummary& r) {
    open(Kind::infer_summary);
    open(Kind::vur);
    rule_fields(r.rule);
    // The nested rule is closed by hand: close() would add CR LF and split the fact over two
    // lines.
    out_ += ')';
    comma();
    real(r.certainty);
    close();
  }
  void fact(const StackValue& r) {
    open(Kind::stackvalue);
    real(r.value);
    close();
  }
  void fact(const TerminalNode& r) { named(Kind::terminal_node, r.text); }
  void fact(const VarValue& r) { named_real(Kind::varvalue, r.variable, r.value); }

 private:
  void named(Kind kind, const std::string& name) {
    open(kind);
    string(name);
    close();
  }
  void named_real(Kind kind, const std::string& name, double value) {
    open(kind);
    string(name);
    comma();
    real(value);
    close();
  }

  std::string& out_;
};

// Bytes of the saved form of the store, escapes left out: each real is counted at its longest text,
// which in ordinary rule sets leaves more room than the escapes take, so the text is laid out once.
std::size_t formatted_size_bound(const FactStore& store) {
  constexpr std::size_t kReal = kMaxRealTextLength;
  constexpr std::size_t kLine = 4;    // "(", ")" and CR LF
  constexpr std::size_t kString = 3;  // two quotes and a comma
  auto name = [](Kind kind) { return rul::kind_name(kind).size(); };
  auto rule = [&](const Rule& r) {
    // Seven texts with their quotes and commas, then the certainty, which has no comma after it.
    return 7 * kString + kReal + r.kind.size() + r.reversibility.size() + r.conclusion.size() +
           r.polarity1.size() + r.premise1.size() + r.polarity2.size() + r.premise2.size();
  };
  // Flag lines have no parentheses, so only CR LF is added to the name.
  std::size_t size = store.adjustflag.size() * (name(Kind::adjustflag) + 2);
  // Adds the fixed part of a line once per record, then the record's own fields. A convstack
  // record with a one-byte op counts 4 + 3 + 1 = 8 bytes beside the kind name, where 7 are
  // written, because kString includes a comma that a last field does not have.
  auto add = [&](Kind kind, const auto& table, auto record_size) {
    size += table.size() * (name(kind) + kLine);
    for (const auto& r : table) size += record_size(r);
  };
  add(Kind::convstack, store.convstack, [](const ConvStack& r) { return kString + r.op.size(); });
  add(Kind::danswer, store.danswer,
      [](const Danswer& r) { return kString + r.hypothesis.size() + kReal; });
  add(Kind::dbvur, store.dbvur, rule);
  add(Kind::define, store.define,
      [](const Define& r) { return 2 * kString + r.variable.size() + r.expression.size(); });
  add(Kind::evidence, store.evidence,
      [](const Evidence& r) { return kString + r.node.size() + kReal; });
  add(Kind::hypotesis_node, store.hypotesis_node,
      [](const HypotesisNode& r) { return kString + r.text.size(); });
  add(Kind::vur, store.vur, rule);
  // The extra terms are the inner kind name, its two parentheses and the comma before the outer
  // certainty.
  add(Kind::infer_summary, store.infer_summary,
      [&](const InferSummary& r) { return name(Kind::vur) + 2 + rule(r.rule) + 1 + kReal; });
  add(Kind::stackvalue, store.stackvalue, [](const StackValue&) { return kReal; });
  add(Kind::tdbvur, store.tdbvur, rule);
  add(Kind::terminal_node, store.terminal_node,
      [](const TerminalNode& r) { return kString + r.text.size(); });
  add(Kind::varvalue, store.varvalue,
      [](const VarValue& r) { return kString + r.variable.size() + kReal; });
  return size;
}

}  // namespace

std::string format_facts(const FactStore& store) {
  std::string text;
  // The estimate affects speed, not correctness: if escapes push the text past it, the string
  // grows as usual.
  text.reserve(formatted_size_bound(store));
  FactFormatter out(text);
  auto each = [&](const auto& table) {
    for (const auto& record : table) out.fact(record);
  };
  // Rule tables need their own loop because the kind has to go along with each record. Both loops
  // keep the table's order from front to end.
  auto each_rule = [&](Kind kind, const Table<Rule>& table) {
    for (const Rule& rule : table) out.fact(kind, rule);
  };
  // Kind order.
  each(store.adjustflag);
  each(store.convstack);
  each(store.danswer);
  each_rule(Kind::dbvur, store.dbvur);
  each(store.define);
  each(store.evidence);
  each(store.hypotesis_node);
  each_rule(Kind::vur, store.vur);
  each(store.infer_summary);
  each(store.stackvalue);
  each_rule(Kind::tdbvur, store.tdbvur);
  each(store.terminal_node);
  each(store.varvalue);
  return text;
}

void write_all(const FactStore& store, const std::string& cp866_name) {
  // The whole text is built in memory before saving starts, so running out of memory while
  // formatting happens before the save is called.
  save_text_file(cp866_name, format_facts(store));
}

}  // namespace vur
