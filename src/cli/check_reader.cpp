#include "cli/check_reader.h"

#include <string>
#include <utility>
#include <vector>

#include "cli/check_formula.h"
#include "cli/finding_text.h"
#include "engine/formula/formula_tokens.h"
#include "engine/kb/fact_store.h"
#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "platform/real_text.h"

namespace vur::cli {

namespace {

// The longest part of an ignored tail quoted in a finding.
constexpr std::size_t kShownTailLength = 40;

bool is_simple_kind(const std::string& kind) {
  return kind == "s";
}
bool is_two_premise_kind(const std::string& kind) {
  return kind == "a" || kind == "o";
}
bool is_known_kind(const std::string& kind) {
  return kind == "s" || kind == "a" || kind == "o" || kind == "f";
}
bool is_polarity(const std::string& p) {
  return p == "pos" || p == "neg";
}
bool is_reversibility(const std::string& r) {
  return r == "д"_cp || r == "r" || r == "н"_cp || r == "n";
}

class Reader {
 public:
  explicit Reader(ReadRuleSet& out) : out_(out) {}

  void line(std::string_view line, long number) {
    scratch_.clear_knowledge_base();
    std::size_t end = 0;
    try {
      end = parse_fact_line(scratch_, line, number, {}, &texts_);
    } catch (const PlatformError& error) {
      error_at(number, error.cause() + " (ошибка "_cp + std::to_string(error.number()) + ")");
      return;
    }
    ignored_tail(line.substr(end), number);
    for (const Rule& rule : scratch_.vur) add_rule(rule, number);
    for (const TerminalNode& t : scratch_.terminal_node) {
      NodeUse& use = model().node(intern(t.text), number);
      if (use.terminal_line == 0) use.terminal_line = number;
    }
    for (const HypotesisNode& h : scratch_.hypotesis_node) {
      NodeUse& use = model().node(intern(h.text), number);
      if (use.hypothesis_line == 0) use.hypothesis_line = number;
      ++use.hypothesis_records;
    }
    for (const Define& d : scratch_.define)
      if (auto fault = definition_fault(d.expression))
        error_at(number, "формула определения "_cp + shown(d.variable) + " не вычисляется: "_cp +
                             where(*fault));
  }

 private:
  RuleSetModel& model() { return out_.model; }
  TextId intern(std::string_view text) { return out_.model.texts.intern(text); }

  // Kinds, flags and polarities take a handful of values: those are looked up among the few
  // seen so far before the pool is asked.
  TextId intern_flag(std::string_view text) {
    for (const auto& [flag, id] : flags_)
      if (flag == text) return id;
    const TextId id = intern(text);
    if (flags_.size() < kRememberedFlags) flags_.emplace_back(std::string(text), id);
    return id;
  }

  void error_at(long line, std::string text) {
    out_.findings.push_back({line, Severity::error, std::move(text)});
  }
  void warning_at(long line, std::string text) {
    out_.findings.push_back({line, Severity::warning, std::move(text)});
  }

  static std::string where(const FormulaFault& fault) {
    return fault.reason + " (позиция "_cp + std::to_string(fault.position) + ")";
  }

  // Whatever follows a fact is not read: a second fact there is lost without a word.
  void ignored_tail(std::string_view tail, long number) {
    bool blank = true;
    for (char c : tail) blank = blank && is_blank(static_cast<std::uint8_t>(c));
    if (blank) return;
    std::string text = "текст после факта не читается: "_cp;
    text += tail.size() <= kShownTailLength ? shown(tail)
                                            : shown(tail.substr(0, kShownTailLength)) + "...";
    if (tail.front() == '\r') text += " (строки разделены одним CR?)"_cp;
    warning_at(number, std::move(text));
  }

  void add_rule(const Rule& rule, long number) {
    RuleEntry entry{intern_flag(rule.kind.str()),
                    intern_flag(rule.reversibility.str()),
                    intern(rule.conclusion),
                    intern_flag(rule.polarity1.str()),
                    intern(rule.premise1),
                    intern_flag(rule.polarity2.str()),
                    intern(rule.premise2),
                    rule.certainty,
                    number};
    model().rules.push_back(entry);

    std::vector<std::string> faults;
    if (!is_known_kind(rule.kind))
      faults.push_back("вид "_cp + shown(rule.kind.str()) + " неизвестен (бывают s, a, o, f)"_cp);
    if (!is_reversibility(rule.reversibility))
      faults.push_back("признак обратимости "_cp + shown(rule.reversibility.str()) +
                       " неизвестен (бывают д, r, н, n)"_cp);
    if (!is_polarity(rule.polarity1))
      faults.push_back("знак первой посылки "_cp + shown(rule.polarity1.str()) +
                       " неизвестен (бывают pos, neg)"_cp);
    if (is_two_premise_kind(rule.kind) && !is_polarity(rule.polarity2))
      faults.push_back("знак второй посылки "_cp + shown(rule.polarity2.str()) +
                       " неизвестен (бывают pos, neg)"_cp);
    if (rule.kind == "f" && (rule.polarity2 != kEmpty || rule.premise2 != kEmpty))
      faults.push_back("у правила вида f вторая посылка и её знак должны быть \"empty\""_cp);
    if (!faults.empty()) {
      std::string text = "правило никогда не даёт значения: "_cp;
      for (std::size_t i = 0; i < faults.size(); ++i) text += (i ? "; " : "") + faults[i];
      error_at(number, std::move(text));
    }

    if (!(rule.certainty >= 0.0 && rule.certainty <= 1.0))
      warning_at(number, "коэффициент определенности правила "_cp + real_to_text(rule.certainty) +
                             " вне [0, 1]"_cp);

    if (rule.kind == "f") {
      const RelationCheck check = check_relation(rule.premise1);
      if (check.fault)
        error_at(number, "условие "_cp + shown(rule.premise1) + " не вычисляется: "_cp +
                             where(*check.fault));
      else if (check.unknown_operator)
        warning_at(number, "в условии "_cp + shown(rule.premise1) + " знак сравнения "_cp +
                               shown(*check.unknown_operator) + " никогда не выполняется"_cp);
    }

    if (is_known_kind(rule.kind)) note_nodes(rule, entry, number);
  }

  // Which nodes the rule names, and whether it concludes its conclusion at all: the chaining
  // passes over a relational rule with a second premise.
  void note_nodes(const Rule& rule, const RuleEntry& entry, long number) {
    const bool evaluated =
        rule.kind != "f" || (rule.polarity2 == kEmpty && rule.premise2 == kEmpty);
    NodeUse& conclusion = model().node(entry.conclusion, number);
    if (evaluated) conclusion.concluded = true;
    if (is_simple_kind(rule.kind) || is_two_premise_kind(rule.kind))
      model().node(entry.premise1, number).premise = true;
    if (is_two_premise_kind(rule.kind)) model().node(entry.premise2, number).premise = true;
  }

  static constexpr std::size_t kRememberedFlags = 16;

  ReadRuleSet& out_;
  std::vector<std::pair<std::string, TextId>> flags_;
  TextWriter texts_;
  FactStore scratch_;  // holds the one fact of the line being read
};

}  // namespace

ReadRuleSet read_rule_set(std::string_view text) {
  ReadRuleSet out;
  Reader reader(out);
  for_each_fact_line(text, [&](std::string_view line, long number) { reader.line(line, number); });
  return out;
}

}  // namespace vur::cli
