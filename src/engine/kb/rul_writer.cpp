// Writing the fact store as a rule file.
#include <initializer_list>

#include "engine/kb/rul_file.h"
#include "engine/kb/rul_kinds.h"
#include "platform/real_text.h"
#include "platform/text_file_save.h"

namespace vur {

namespace {

using rul::Kind;

class FactFormatter {
 public:
  explicit FactFormatter(std::string& out) : out_(out) {}

  void open(Kind kind) {
    out_ += rul::kind_name(kind);
    out_ += '(';
  }
  void close() { out_ += ")\r\n"; }
  void comma() { out_ += ','; }

  // Newline, double quote and backslash are escaped; every other byte goes out unchanged.
  void string(std::string_view s) {
    out_ += '"';
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const char c = s[i];
      if (c != '\n' && c != '"' && c != '\\') continue;
      out_.append(s, start, i - start);
      out_ += '\\';
      out_ += c == '\n' ? 'n' : c;
      start = i + 1;
    }
    out_.append(s, start);
    out_ += '"';
  }
  void real(double value) { out_ += real_to_text(value); }

  void rule_fields(const Rule& r) {
    for (const std::string* field : {&r.kind, &r.reversibility, &r.conclusion, &r.polarity1,
                                     &r.premise1, &r.polarity2, &r.premise2}) {
      string(*field);
      comma();
    }
    real(r.certainty);
  }

  void fact(const AdjustFlag&) {
    out_ += rul::kind_name(Kind::adjustflag);
    out_ += "\r\n";
  }
  void fact(const ConvStack& r) { named(Kind::convstack, r.op); }
  void fact(const Danswer& r) { named_real(Kind::danswer, r.hypothesis, r.certainty); }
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

}  // namespace

std::string format_facts(const FactStore& store) {
  std::string text;
  FactFormatter out(text);
  auto each = [&](const auto& table) {
    for (const auto& record : table) out.fact(record);
  };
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
  save_text_file(cp866_name, format_facts(store));
}

}  // namespace vur
