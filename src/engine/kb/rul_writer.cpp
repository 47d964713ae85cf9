// Writing the fact store as a rule file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "engine/kb/rul_file.h"
#include "engine/kb/rul_kinds.h"
#include "platform/real_text.h"
#include "platform/text_file_save.h"

namespace vur {

namespace {

using rul::Kind;

// The longest text of a fact, each string byte counted per_byte times: 2 for the worst case of
// every byte escaped, 1 for the usual case of hardly any.
struct FactSize {
  std::size_t per_byte;

  static constexpr std::size_t kReal = kMaxRealTextLength;

  static std::size_t line(Kind kind) { return rul::kind_name(kind).size() + 4; }      // ( ) CR LF
  std::size_t string(std::string_view s) const { return 3 + per_byte * s.size(); }  // " " ,
  std::size_t rule_fields(const Rule& r) const {
    return string(r.kind.str()) + string(r.reversibility.str()) + string(r.conclusion) + string(r.polarity1.str()) +
           string(r.premise1) + string(r.polarity2.str()) + string(r.premise2) + kReal;
  }

  std::size_t operator()(const AdjustFlag&) const { return line(Kind::adjustflag); }
  std::size_t operator()(const ConvStack& r) const { return line(Kind::convstack) + string(r.op); }
  std::size_t operator()(const Danswer& r) const {
    return line(Kind::danswer) + string(r.hypothesis) + kReal;
  }
  std::size_t operator()(Kind kind, const Rule& r) const { return line(kind) + rule_fields(r); }
  std::size_t operator()(const Define& r) const {
    return line(Kind::define) + string(r.variable) + string(r.expression);
  }
  std::size_t operator()(const Evidence& r) const {
    return line(Kind::evidence) + string(r.node) + kReal;
  }
  std::size_t operator()(const HypotesisNode& r) const {
    return line(Kind::hypotesis_node) + string(r.text);
  }
  std::size_t operator()(const InferSummary& r) const {
    return line(Kind::infer_summary) + line(Kind::vur) + rule_fields(r.rule) + kReal;
  }
  std::size_t operator()(const StackValue&) const { return line(Kind::stackvalue) + kReal; }
  std::size_t operator()(const TerminalNode& r) const {
    return line(Kind::terminal_node) + string(r.text);
  }
  std::size_t operator()(const VarValue& r) const {
    return line(Kind::varvalue) + string(r.variable) + kReal;
  }
};

// Writes facts into out through a plain pointer: before each fact, room for its longest text is
// made, so that the bytes themselves go out without a check each.
class FactFormatter {
 public:
  FactFormatter(std::string& out, std::size_t expected_size) : out_(out) {
    out_.resize(expected_size);
    at_ = out_.data();
  }
  // Cuts out to the bytes written.
  ~FactFormatter() { out_.resize(static_cast<std::size_t>(at_ - out_.data())); }
  FactFormatter(const FactFormatter&) = delete;
  FactFormatter& operator=(const FactFormatter&) = delete;

  template <class... Record>
  void fact(const Record&... record) {
    room(kWorstCase(record...));
    write(record...);
  }

 private:
  static constexpr FactSize kWorstCase{2};

  void room(std::size_t bytes) {
    const std::size_t used = static_cast<std::size_t>(at_ - out_.data());
    if (out_.size() - used >= bytes) return;
    out_.resize(std::max(2 * out_.size(), used + bytes));
    at_ = out_.data() + used;
  }

  void put(char c) { *at_++ = c; }
  void put(std::string_view s) {
    std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
  }
  void open(Kind kind) {
    put(rul::kind_name(kind));
    put('(');
  }
  void close() { put(")\r\n"); }

  // Newline, double quote and backslash are escaped; every other byte goes out unchanged. Eight
  // bytes at a time while none of them needs an escape.
  void string(std::string_view s) {
    char* out = at_;  // a local, so that the byte stores need not reload it
    *out++ = '"';
    const char* in = s.data();
    const char* const end = in + s.size();
    while (in != end) {
      if (end - in >= 8) {
        std::uint64_t word;
        std::memcpy(&word, in, 8);
        if (!needs_escape(word)) {
          std::memcpy(out, &word, 8);
          out += 8;
          in += 8;
          continue;
        }
      }
      const char c = *in++;
      if (c == '\n' || c == '"' || c == '\\') {
        *out++ = '\\';
        *out++ = c == '\n' ? 'n' : c;
      } else {
        *out++ = c;
      }
    }
    *out++ = '"';
    at_ = out;
  }
  // Whether any of the eight bytes is a newline, a double quote or a backslash.
  static bool needs_escape(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHigh = 0x8080808080808080;
    auto has = [&](char c) {
      const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
      return (x - kOnes) & ~x & kHigh;
    };
    return (has('\n') | has('"') | has('\\')) != 0;
  }
  void real(double value) { at_ = write_real_text(at_, value); }

  void rule_fields(const Rule& r) {
    for (std::string_view field :
         {std::string_view(r.kind.str()), std::string_view(r.reversibility.str()),
          r.conclusion.view(), std::string_view(r.polarity1.str()), r.premise1.view(),
          std::string_view(r.polarity2.str()), r.premise2.view()}) {
      string(field);
      put(',');
    }
    real(r.certainty);
  }

  void write(const AdjustFlag&) {
    put(rul::kind_name(Kind::adjustflag));
    put("\r\n");
  }
  void write(const ConvStack& r) { named(Kind::convstack, r.op); }
  void write(const Danswer& r) { named_real(Kind::danswer, r.hypothesis, r.certainty); }
  void write(Kind kind, const Rule& r) {
    open(kind);
    rule_fields(r);
    close();
  }
  void write(const Define& r) {
    open(Kind::define);
    string(r.variable);
    put(',');
    string(r.expression);
    close();
  }
  void write(const Evidence& r) { named_real(Kind::evidence, r.node, r.certainty); }
  void write(const HypotesisNode& r) { named(Kind::hypotesis_node, r.text); }
  void write(const InferSummary& r) {
    open(Kind::infer_summary);
    open(Kind::vur);
    rule_fields(r.rule);
    put("),");
    real(r.certainty);
    close();
  }
  void write(const StackValue& r) {
    open(Kind::stackvalue);
    real(r.value);
    close();
  }
  void write(const TerminalNode& r) { named(Kind::terminal_node, r.text); }
  void write(const VarValue& r) { named_real(Kind::varvalue, r.variable, r.value); }

  void named(Kind kind, std::string_view name) {
    open(kind);
    string(name);
    close();
  }
  void named_real(Kind kind, const std::string& name, double value) {
    open(kind);
    string(name);
    put(',');
    real(value);
    close();
  }

  std::string& out_;
  char* at_;
};

// Calls visit(record) for every fact of the store in kind order, each kind in table order; rules
// come as visit(kind, rule).
template <class Visit>
void for_each_fact(const FactStore& store, Visit&& visit) {
  auto each = [&](const auto& table) {
    for (const auto& record : table) visit(record);
  };
  auto each_rule = [&](Kind kind, const Table<Rule>& table) {
    for (const Rule& rule : table) visit(kind, rule);
  };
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
}

}  // namespace

std::string format_facts(const FactStore& store) {
  // Each real counted at its longest text leaves more room than the escapes of an ordinary rule
  // set take, so the text is mostly laid out in one piece.
  std::size_t expected = 0;
  for_each_fact(store, [&](const auto&... record) { expected += FactSize{1}(record...); });
  std::string text;
  {
    FactFormatter out(text, expected);
    for_each_fact(store, [&](const auto&... record) { out.fact(record...); });
  }
  return text;
}

TextEncoding write_all(const FactStore& store, const std::string& cp866_name) {
  return save_text_in_its_encoding(cp866_name, format_facts(store));
}

}  // namespace vur
