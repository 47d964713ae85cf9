#include "cli/check_evidence.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>

#include "cli/check_graph.h"
#include "cli/finding_text.h"
#include "engine/formula/formula_tokens.h"
#include "engine/formula/relation.h"
#include "platform/cp866.h"
#include "platform/real_text.h"

namespace vur::cli {

namespace {

constexpr std::uint64_t kNoTerm = ~std::uint64_t{0};
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A premise with its polarity as one number: node * 2, plus 1 for a NOT premise.
std::uint64_t term(NodeId node, Polarity polarity) {
  return std::uint64_t{node} * 2 + (polarity == Polarity::negative ? 1 : 0);
}
NodeId term_node(std::uint64_t t) {
  return static_cast<NodeId>(t / 2);
}

// A rule of node premises whose fields the chaining knows, as the checks below compare it.
struct Item {
  std::uint32_t rule;    // into model.rules
  std::uint64_t first;   // the smaller term of an AND or OR rule
  std::uint64_t second;  // kNoTerm for a simple rule
  RuleShape shape;
  Reversibility reversibility;
};

std::string line_text(std::uint32_t line) {
  return " строки "_cp + std::to_string(line);
}

std::string bound(double value, bool closed, bool low) {
  if (low) return (closed ? "[" : "(") + real_to_text(value);
  return real_to_text(value) + (closed ? "]" : ")");
}

// A bounded interval as (0.4, 0.5]; an unbounded one as the condition that gives it.
std::string interval_text(const Condition& c) {
  const bool low = c.low != -kInfinity, high = c.high != kInfinity;
  if (low && high)
    return bound(c.low, c.low_closed, true) + ", " + bound(c.high, c.high_closed, false);
  if (low) return c.variable + (c.low_closed ? " >= " : " > ") + real_to_text(c.low);
  if (high) return c.variable + (c.high_closed ? " <= " : " < ") + real_to_text(c.high);
  return "любом "_cp + c.variable;
}

// Where an interval lies, to follow a verb: "на (0.4, 0.5]", "при x = 0.4", "при x < 0.3".
std::string where_text(const Condition& c) {
  const bool low = c.low != -kInfinity, high = c.high != kInfinity;
  if (low && high && c.low == c.high) return "при "_cp + c.variable + " = " + real_to_text(c.low);
  if (low && high) return "на "_cp + interval_text(c);
  return "при "_cp + interval_text(c);
}

// Whether the interval a ends before b begins with nothing between them: no gap.
bool meets(double high, bool high_closed, double low, bool low_closed) {
  return low < high || (low == high && (low_closed || high_closed));
}

std::optional<Condition> intersection(const Condition& a, const Condition& b) {
  Condition c = a;
  if (b.low > c.low || (b.low == c.low && !b.low_closed)) {
    c.low = b.low;
    c.low_closed = b.low_closed && (b.low != a.low || a.low_closed);
  }
  if (b.high < c.high || (b.high == c.high && !b.high_closed)) {
    c.high = b.high;
    c.high_closed = b.high_closed && (b.high != a.high || a.high_closed);
  }
  if (c.low < c.high || (c.low == c.high && c.low_closed && c.high_closed)) return c;
  return std::nullopt;
}

// The texts of the findings a large rule set has by the hundred thousand, made when they are
// read: from the conclusion and an earlier rule's line, or from the two rules.
void write_counted_twice(const RuleSetModel& model, std::uint32_t conclusion,
                         std::string_view source, std::uint32_t earlier_line, std::string& out) {
  out += "правило выводит "_cpv;
  append_shown(out, model.text(conclusion));
  out += source;
  append_number(out, earlier_line);
  out += ": их значения сочетаются, одно свидетельство учитывается дважды"_cpv;
}

void write_same_premises(const RuleSetModel& model, std::uint32_t conclusion,
                         std::uint32_t earlier_line, std::string& out) {
  write_counted_twice(model, conclusion, " из тех же посылок, что и правило строки "_cpv,
                      earlier_line, out);
}

void write_same_condition(const RuleSetModel& model, std::uint32_t conclusion,
                          std::uint32_t earlier_line, std::string& out) {
  write_counted_twice(model, conclusion, " из того же условия, что и правило строки "_cpv,
                      earlier_line, out);
}

// Rules a and b conclude one node by conditions over one variable that both hold somewhere.
void write_overlap(const RuleSetModel& model, std::uint32_t a, std::uint32_t b, std::string& out) {
  const CheckedRule &first = model.rules[a], &second = model.rules[b];
  const auto common = intersection(*model.condition(a), *model.condition(b));
  out += "условие правила и условие правила строки "_cpv;
  append_number(out, std::min(first.line, second.line));
  out += " того же знака для "_cpv;
  append_shown(out, model.text(first.conclusion));
  out += " выполняются оба "_cpv;
  out += where_text(*common);
  out += ": одно свидетельство учитывается дважды"_cpv;
}

class EvidenceChecks {
 public:
  EvidenceChecks(const RuleSetModel& model, FindingList& out) : model_(model), out_(out) {}

  void node(NodeId n) {
    const auto rules = model_.rules_of(n);
    if (rules.size() < 2) return;
    items_.clear();
    relations_.clear();
    for (std::uint32_t r : rules) {
      const CheckedRule& c = model_.rules[r];
      if (!c.usable) continue;
      if (c.shape == RuleShape::relational) {
        relations_.push_back(r);
        continue;
      }
      Item item{r, term(c.premise1, c.polarity1), kNoTerm, c.shape, c.reversibility};
      if (has_two_premises(c.shape)) {
        item.second = term(c.premise2, c.polarity2);
        if (item.second < item.first) std::swap(item.first, item.second);
      }
      items_.push_back(item);
    }
    same_premises(n);
    subsumed(n);
    cancelling(n);
    unnecessary_condition(n);
    relational(n);
  }

  // A hypothesis on a cycle with the rule's conclusion is part of the cycle's finding.
  void hypothesis_premises() {
    std::vector<std::uint32_t> component;
    for (const CheckedRule& c : model_.rules) {
      if (!c.usable || !has_node_premises(c.shape)) continue;
      for (NodeId p : {c.premise1, c.premise2}) {
        if (p == kNoNode) break;
        const NodeUse& use = model_.nodes[p];
        if (use.hypothesis_line == 0 || use.terminal_line != 0 || p == c.conclusion) continue;
        if (component.empty()) component = rule_graph_components(model_);
        if (component[p] == component[c.conclusion]) continue;
        warn(c.line, "гипотеза "_cp + shown(model_.text(p)) + line_text(use.hypothesis_line) +
                         " служит посылкой этого правила: она вычисляется дважды, как гипотеза и "
                         "как посылка"_cp);
        if (c.premise1 == c.premise2) break;
      }
    }
  }

 private:
  const CheckedRule& rule(std::uint32_t r) const { return model_.rules[r]; }
  std::uint32_t line(std::uint32_t r) const { return model_.rules[r].line; }
  void warn(std::uint32_t line, std::string text) {
    out_.push_back({line, Severity::warning, std::move(text)});
  }

  // The same premises with the same polarities twice; rules equal in every field are the
  // repeats reported on their own.
  void same_premises(NodeId n) {
    auto key = [](const Item& i) { return std::tie(i.shape, i.first, i.second, i.reversibility); };
    std::sort(items_.begin(), items_.end(), [&](const Item& a, const Item& b) {
      return std::pair(key(a), a.rule) < std::pair(key(b), b.rule);
    });
    for (std::size_t i = 0; i < items_.size();) {
      std::size_t j = i + 1;
      while (j < items_.size() && key(items_[j]) == key(items_[i])) ++j;
      for (std::size_t k = i + 1; k < j; ++k) {
        const Rule& later = *rule(items_[k].rule).rule;
        bool repeat = false;
        for (std::size_t m = i; m < k && !repeat; ++m) repeat = *rule(items_[m].rule).rule == later;
        if (repeat) continue;
        out_.add(line(items_[k].rule), Severity::warning, write_same_premises, n,
                 line(items_[i].rule), model_);
      }
      i = j;
    }
    // The same relational condition twice.
    std::sort(relations_.begin(), relations_.end(), [&](std::uint32_t a, std::uint32_t b) {
      return std::pair(rule(a).rule->premise1.view(), a) <
             std::pair(rule(b).rule->premise1.view(), b);
    });
    for (std::size_t i = 0; i < relations_.size();) {
      std::size_t j = i + 1;
      const Rule& first = *rule(relations_[i]).rule;
      while (j < relations_.size() && rule(relations_[j]).rule->premise1 == first.premise1 &&
             rule(relations_[j]).rule->polarity1 == first.polarity1 &&
             rule(relations_[j]).reversibility == rule(relations_[i]).reversibility)
        ++j;
      for (std::size_t k = i + 1; k < j; ++k) {
        const Rule& later = *rule(relations_[k]).rule;
        bool repeat = false;
        for (std::size_t m = i; m < k && !repeat; ++m) repeat = *rule(relations_[m]).rule == later;
        if (repeat) continue;
        out_.add(line(relations_[k]), Severity::warning, write_same_condition, n,
                 line(relations_[i]), model_);
      }
      i = j;
    }
    std::sort(relations_.begin(), relations_.end());
  }

  // An AND rule one of whose premises is, with its polarity, the premise of a simple rule of the
  // same conclusion: whenever the AND rule gives a value, the simple one does too.
  void subsumed(NodeId n) {
    simple_.clear();
    for (const Item& item : items_)
      if (item.shape == RuleShape::simple) simple_.push_back({item.first, item.rule});
    if (simple_.empty()) return;
    std::sort(simple_.begin(), simple_.end());
    auto simple_of = [&](std::uint64_t t) -> const std::pair<std::uint64_t, std::uint32_t>* {
      auto it = std::lower_bound(simple_.begin(), simple_.end(), std::pair(t, std::uint32_t{0}));
      return it != simple_.end() && it->first == t ? &*it : nullptr;
    };
    for (const Item& item : items_) {
      if (item.shape != RuleShape::conjunction) continue;
      const auto* covered = simple_of(item.first);
      if (!covered) covered = simple_of(item.second);
      if (!covered) continue;
      warn(line(item.rule), "правило выводит "_cp + shown(model_.text(n)) +
                                " только тогда, когда это делает и правило"_cp +
                                line_text(line(covered->second)) +
                                " (его посылки включают посылку того): одно свидетельство "
                                "учитывается дважды"_cp);
    }
  }

  // Two simple rules of one premise with opposite polarities.
  void cancelling(NodeId n) {
    if (simple_.empty()) return;
    for (std::size_t i = 0; i + 1 < simple_.size(); ++i) {
      const auto [t, r] = simple_[i];
      if (t % 2 != 0) continue;  // from each positive term to the negative one beside it
      auto it =
          std::lower_bound(simple_.begin(), simple_.end(), std::pair(t + 1, std::uint32_t{0}));
      if (it == simple_.end() || it->first != t + 1) continue;
      if (i > 0 && simple_[i - 1].first == t) continue;  // the first positive rule only
      const std::uint32_t a = std::min(r, it->second), b = std::max(r, it->second);
      warn(line(b), "правило выводит "_cp + shown(model_.text(n)) + " из "_cp +
                        shown(model_.text(term_node(t))) +
                        " с обратным знаком посылки, чем правило"_cp + line_text(line(a)) +
                        ": ответ на "_cp + shown(model_.text(term_node(t))) +
                        " гасит сам себя и не меняет знака "_cp + shown(model_.text(n)));
    }
  }

  // Two AND rules of one certainty over the same two premises that differ in the polarity of
  // one of them only: that premise does not matter.
  void unnecessary_condition(NodeId n) {
    pairs_.clear();
    for (const Item& item : items_)
      if (item.shape == RuleShape::conjunction && term_node(item.first) != term_node(item.second))
        pairs_.push_back(item);
    if (pairs_.size() < 2) return;
    auto nodes = [](const Item& i) {
      return std::pair(std::min(term_node(i.first), term_node(i.second)),
                       std::max(term_node(i.first), term_node(i.second)));
    };
    std::sort(pairs_.begin(), pairs_.end(), [&](const Item& a, const Item& b) {
      return std::pair(nodes(a), a.rule) < std::pair(nodes(b), b.rule);
    });
    for (std::size_t i = 0; i < pairs_.size();) {
      std::size_t j = i + 1;
      while (j < pairs_.size() && nodes(pairs_[j]) == nodes(pairs_[i])) ++j;
      for (std::size_t k = i + 1; k < j; ++k) {
        for (std::size_t m = i; m < k; ++m) {
          const Item &a = pairs_[m], &b = pairs_[k];
          const double ca = rule(a.rule).rule->certainty, cb = rule(b.rule).rule->certainty;
          if (std::bit_cast<std::uint64_t>(ca) != std::bit_cast<std::uint64_t>(cb)) continue;
          // The terms are sorted by node; polarity sits in the lowest bit.
          const bool first_differs = a.first != b.first, second_differs = a.second != b.second;
          if (first_differs == second_differs) continue;
          const NodeId loose = term_node(first_differs ? a.first : a.second);
          const NodeId kept = term_node(first_differs ? a.second : a.first);
          warn(line(b.rule), "правило отличается от правила"_cp + line_text(line(a.rule)) +
                                 " только знаком посылки "_cp + shown(model_.text(loose)) +
                                 ": эта посылка не влияет на "_cp + shown(model_.text(n)) +
                                 ", хватит одного правила из "_cp + shown(model_.text(kept)));
          break;
        }
      }
      i = j;
    }
  }

  // Relational rules over one variable: where their conditions leave values between them that
  // conclude nothing, and where two of one polarity both hold.
  void relational(NodeId n) {
    if (relations_.size() < 2) return;
    conditions_.clear();
    for (std::uint32_t r : relations_)
      if (auto c = model_.condition(r)) conditions_.push_back({std::move(*c), r});
    std::sort(conditions_.begin(), conditions_.end(), [](const auto& a, const auto& b) {
      return std::tie(a.first.variable, a.first.low, a.second) <
             std::tie(b.first.variable, b.first.low, b.second);
    });
    for (std::size_t i = 0; i < conditions_.size();) {
      std::size_t j = i + 1;
      while (j < conditions_.size() &&
             conditions_[j].first.variable == conditions_[i].first.variable)
        ++j;
      if (j - i >= 2) one_variable(n, i, j);
      i = j;
    }
  }

  void one_variable(NodeId n, std::size_t from, std::size_t to) {
    const std::string& variable = conditions_[from].first.variable;
    // The union of the intervals in order of their low ends; a gap lies between two parts.
    Condition reach = conditions_[from].first;
    std::uint32_t reach_rule = conditions_[from].second;
    for (std::size_t i = from + 1; i < to; ++i) {
      const auto& [c, r] = conditions_[i];
      if (!meets(reach.high, reach.high_closed, c.low, c.low_closed)) {
        Condition gap{variable, reach.high, c.low, !reach.high_closed, !c.low_closed};
        const std::uint32_t a = std::min(line(reach_rule), line(r));
        const std::uint32_t b = std::max(line(reach_rule), line(r));
        warn(b, "условия правил строк "_cp + std::to_string(a) + " и "_cp + std::to_string(b) +
                    " по "_cp + shown(variable) + " оставляют промежуток "_cp + interval_text(gap) +
                    ": при таких значениях "_cp + shown(model_.text(n)) + " не выводится"_cp);
      }
      if (c.high > reach.high || (c.high == reach.high && c.high_closed)) {
        reach.high = c.high;
        reach.high_closed = c.high_closed;
        reach_rule = r;
      }
    }
    for (std::size_t i = from; i < to; ++i) {
      for (std::size_t k = i + 1; k < to; ++k) {
        const std::uint32_t a = conditions_[i].second, b = conditions_[k].second;
        if (rule(a).rule->polarity1 != rule(b).rule->polarity1) continue;
        if (!intersection(conditions_[i].first, conditions_[k].first)) continue;
        out_.add(std::max(line(a), line(b)), Severity::warning, write_overlap, a, b, model_);
      }
    }
  }

  const RuleSetModel& model_;
  FindingList& out_;
  // Scratch of one conclusion at a time, kept for its capacity.
  std::vector<Item> items_;
  std::vector<Item> pairs_;
  std::vector<std::uint32_t> relations_;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> simple_;
  std::vector<std::pair<Condition, std::uint32_t>> conditions_;
};

}  // namespace

void find_evidence_anomalies(const RuleSetModel& model, FindingList& out) {
  find_conclusion_anomalies(model, 0, static_cast<NodeId>(model.nodes.size()), out);
  find_hypothesis_premises(model, out);
}

void find_conclusion_anomalies(const RuleSetModel& model, NodeId from, NodeId to,
                               FindingList& out) {
  EvidenceChecks checks(model, out);
  for (NodeId n = from; n < to && n < model.nodes.size(); ++n) checks.node(n);
}

void find_hypothesis_premises(const RuleSetModel& model, FindingList& out) {
  EvidenceChecks(model, out).hypothesis_premises();
}

void find_futile_questions(const RuleSetModel& model, FindingList& out) {
  // Rules whose value never changes anything: a certainty of 0, or a pair of reversible simple
  // rules of one certainty on one premise with opposite polarities, whose values sum to 0.
  std::vector<bool> void_rule(model.rules.size(), false);
  std::vector<bool> cut(model.rules.size(), false);
  std::vector<std::pair<std::uint64_t, std::uint32_t>> simple;
  for (NodeId n = 0; n < model.nodes.size(); ++n) {
    simple.clear();
    for (std::uint32_t r : model.rules_of(n)) {
      const CheckedRule& c = model.rules[r];
      if (!c.usable || !has_node_premises(c.shape)) continue;
      if (c.rule->certainty == 0) void_rule[r] = cut[r] = true;
      if (c.shape == RuleShape::simple && c.reversibility == Reversibility::reversible)
        simple.push_back({term(c.premise1, c.polarity1), r});
    }
    std::sort(simple.begin(), simple.end());
    for (std::size_t i = 0; i < simple.size(); ++i) {
      const auto [t, r] = simple[i];
      if (t % 2 != 0) continue;
      for (std::size_t k = i + 1; k < simple.size() && simple[k].first <= t + 1; ++k) {
        const std::uint32_t other = simple[k].second;
        if (simple[k].first != t + 1 || void_rule[other]) continue;
        if (model.rules[r].rule->certainty != model.rules[other].rule->certainty) continue;
        void_rule[r] = void_rule[other] = true;
        cut[r] = cut[other] = true;
        break;
      }
    }
  }
  // What matters: the hypotheses, and every premise of a rule that matters and can give a value.
  std::vector<bool> matters(model.nodes.size(), false);
  std::vector<NodeId> todo;
  for (NodeId n = 0; n < model.nodes.size(); ++n)
    if (model.nodes[n].hypothesis_line != 0) {
      matters[n] = true;
      todo.push_back(n);
    }
  while (!todo.empty()) {
    const NodeId n = todo.back();
    todo.pop_back();
    for (std::uint32_t r : model.rules_of(n)) {
      const CheckedRule& c = model.rules[r];
      if (!c.usable || void_rule[r] || !has_node_premises(c.shape)) continue;
      for (NodeId p : {c.premise1, c.premise2})
        if (p != kNoNode && !matters[p]) {
          matters[p] = true;
          todo.push_back(p);
        }
    }
  }
  // A question used somewhere, but nowhere that matters, and cut somewhere on the way.
  std::vector<std::vector<std::uint32_t>> uses(0);
  std::vector<NodeId> futile;
  std::vector<bool> has_cut(model.nodes.size(), false);
  for (std::uint32_t r = 0; r < model.rules.size(); ++r) {
    const CheckedRule& c = model.rules[r];
    if (!cut[r]) continue;
    for (NodeId p : {c.premise1, c.premise2})
      if (p != kNoNode) has_cut[p] = true;
  }
  for (NodeId n = 0; n < model.nodes.size(); ++n) {
    const NodeUse& use = model.nodes[n];
    if (use.terminal_line != 0 && use.premise && use.hypothesis_line == 0 && !matters[n] &&
        has_cut[n])
      futile.push_back(n);
  }
  if (futile.empty()) return;
  std::vector<std::uint32_t> slot(model.nodes.size(), ~std::uint32_t{0});
  for (std::size_t i = 0; i < futile.size(); ++i) slot[futile[i]] = static_cast<std::uint32_t>(i);
  uses.resize(futile.size());
  for (const CheckedRule& c : model.rules)
    for (NodeId p : {c.premise1, c.premise2})
      if (p != kNoNode && slot[p] != ~std::uint32_t{0} &&
          (uses[slot[p]].empty() || uses[slot[p]].back() != c.line))
        uses[slot[p]].push_back(c.line);
  // The rules are by conclusion: their lines in order.
  for (auto& lines : uses) {
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  }
  constexpr std::size_t kNamed = 5;
  for (std::size_t i = 0; i < futile.size(); ++i) {
    std::string lines;
    for (std::size_t k = 0; k < uses[i].size() && k < kNamed; ++k)
      lines += (k ? ", " : "") + std::to_string(uses[i][k]);
    if (uses[i].size() > kNamed) lines += " и еще "_cp + std::to_string(uses[i].size() - kNamed);
    out.push_back(
        {model.nodes[futile[i]].terminal_line, Severity::warning,
         "вопрос "_cp + shown(model.text(futile[i])) +
             " не может изменить ни одного результата: все его использования (строки "_cp + lines +
             ") гасятся правилом с обратным знаком или обращаются в 0 по пути к гипотезам"_cp});
  }
}

}  // namespace vur::cli
