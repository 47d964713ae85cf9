/*
 * Turns the trace of one hypothesis or other node into an explanation of its value, or of why it
 * has none. Explainer builds a JSON tree: node describes a node and its rules, rule describes one
 * rule and its premises, and premise calls node again where a premise has no value or 0.
 * RulePlaces ties the traced rules to their numbers in the rule table and finds those the chaining
 * passed over. The text form is written from the finished JSON, so both forms give the same
 * reasons. The store has to outlive the explainer, which keeps views and references into it.
 */
#include "cli/why_not.h"

#include <array>
#include <cmath>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/formula/formula_tokens.h"
#include "engine/infer/certainty_math.h"
#include "engine/kb/rule_kind.h"
#include "platform/cp866.h"
#include "platform/real_text.h"

namespace vur::cli {

namespace {

// Takes CP866 and returns UTF-8, so text already converted must not be passed through it again.
std::string quoted(std::string_view cp866) {
  return "«" + utf8(cp866) + "»";
}
// Chosen over std::quoted, which a std::string argument would otherwise find.
std::string quoted(const std::string& cp866) {
  return quoted(std::string_view(cp866));
}

// Negative zero compares equal to 0 and is replaced by plain zero, so no "-0" can reach the
// reader.
std::string num(double value) {
  return real_to_text(value == 0 ? 0.0 : value);
}

// The rules of every conclusion, by their place in the rule table: those the chaining uses in
// the order it uses them (simple, AND, OR, relational), by the rule index's node ids, and those it
// passes over, which are few, by their conclusions' texts.
class RulePlaces {
 public:
  explicit RulePlaces(const FactStore& store) : index_(store.rule_index()) {
    // The conclusions' ids a batch at a time, looked up side by side.
    std::vector<std::string_view> texts;
    // Views only: the texts stay in the rule table, which must not change while they are in use.
    texts.reserve(store.vur.size());
    for (const Rule& rule : store.vur) texts.emplace_back(rule.conclusion);
    std::vector<NodeId> ids(texts.size());
    index_.find_all(texts, ids);
    // Counting sort by node and kind keeps the table order within each.
    std::vector<std::uint32_t> slot_of(texts.size(), kPassedOver);
    // One slot for each pair of node and kind, and one more entry as the end of the last slot.
    // With 4 kinds, kind 1 of node 2 has slot 2 * 4 + 1 = 9.
    first_.assign(index_.size() * kKinds + 1, 0);
    std::size_t place = 0;
    for (const Rule& rule : store.vur) {
      const auto kind = chained_kind(rule);
      if (kind && ids[place] != kNoNode) {
        slot_of[place] =
            static_cast<std::uint32_t>(ids[place] * kKinds + static_cast<std::size_t>(*kind));
        // Counted one entry ahead, so that the running sum below leaves in first_[slot] the number
        // of places before that slot, which is where it starts.
        ++first_[slot_of[place] + 1];
      } else if (is_relational(rule)) {
        unused_[rule.conclusion].push_back(place);
      }
      ++place;
    }
    // After the relational rules passed over, the rules of unknown kinds.
    place = 0;
    // A second pass, because a node's list has to hold its relational rules first even where a
    // rule of unknown kind stands earlier in the table.
    for (const Rule& rule : store.vur) {
      if (!rule_kind(rule)) unused_[rule.conclusion].push_back(place);
      ++place;
    }
    // Counts become starts: 0, 2, 0, 1 turns into 0, 2, 2, 3, so slot 0 owns places 0 and 1, slot
    // 1 is empty and slot 2 owns place 2.
    for (std::size_t i = 1; i < first_.size(); ++i) first_[i] += first_[i - 1];
    // A copy serves as the write positions, since first_ itself must keep the starts for used().
    std::vector<std::uint32_t> next(first_.begin(), first_.end() - 1);
    places_.resize(first_.back());
    // Going up through the table puts rules of the same slot down in table order.
    for (std::size_t p = 0; p < slot_of.size(); ++p)
      if (slot_of[p] != kPassedOver) places_[next[slot_of[p]]++] = p;
  }
  // All kinds of a node lie next to each other, so one span covers them: with 4 kinds, node 2 runs
  // from first_[8] to first_[12]. A node missing from the rule index gives an empty span.
  std::span<const std::size_t> used(std::string_view node) const {
    const NodeId id = index_.find(node);
    if (id == kNoNode) return {};
    return {places_.data() + first_[id * kKinds], places_.data() + first_[(id + 1) * kKinds]};
  }
  // The result is a reference, so a node with no such rules gets a shared empty list that outlives
  // the call.
  const std::vector<std::size_t>& unused(std::string_view node) const {
    static const std::vector<std::size_t> kNone;
    auto it = unused_.find(node);
    return it == unused_.end() ? kNone : it->second;
  }

 private:
  static constexpr std::size_t kKinds = kChainedKindCount;
  // Marks a rule that has no slot; no real slot number may reach this value.
  static constexpr std::uint32_t kPassedOver = ~std::uint32_t{0};

  const RuleIndex& index_;
  // places_[first_[slot] .. first_[slot + 1]) are the places of slot node * kinds + kind.
  std::vector<std::uint32_t> first_;
  std::vector<std::size_t> places_;
  // Views of the rule table's own texts.
  std::unordered_map<std::string_view, std::vector<std::size_t>> unused_;
};

// How a premise reads: «P», НЕ «P», or with a polarity the chaining does not know.
std::string premise_text(const std::string& polarity, std::string_view premise) {
  if (polarity == "pos") return quoted(premise);
  if (polarity == "neg") return "НЕ " + quoted(premise);
  return "(полярность " + quoted(polarity) + ") " + quoted(premise);
}

// "правило 4: «A» И НЕ «B» → «C», К.О. 0.8, необратимое"
std::string rule_text(const Rule& rule, std::size_t number) {
  // `number` counts from 1, as the reader sees it, while places in the table count from 0.
  std::string text = "правило " + std::to_string(number) + ": ";
  const auto kind = rule_kind(rule);
  if (kind == ChainedKind::simple) {
    text += premise_text(rule.polarity1, rule.premise1);
  } else if (has_two_premises(kind)) {
    text += premise_text(rule.polarity1, rule.premise1) +
            (kind == ChainedKind::conjunction ? " И " : " ИЛИ ") +
            premise_text(rule.polarity2, rule.premise2);
  } else if (kind == ChainedKind::relational) {
    text += (rule.polarity1 == "neg" ? "НЕ выражение " : "выражение ") + quoted(rule.premise1);
  } else {
    // A rule of unknown kind has its raw kind and both premises shown, since there is no telling
    // how they were meant to be joined.
    text +=
        "вид " + quoted(rule.kind) + ", " + quoted(rule.premise1) + ", " + quoted(rule.premise2);
  }
  text += " → " + quoted(rule.conclusion) + ", К.О. " + num(rule.certainty);
  // Both the Cyrillic and the Latin flags are known. A reversible rule, being the ordinary case,
  // gets no remark, and an unknown flag is quoted as it stands.
  if (rule.reversibility == "н"_cp || rule.reversibility == "n")
    text += ", необратимое";
  else if (rule.reversibility != "д"_cp && rule.reversibility != "r")
    text += ", флаг " + quoted(rule.reversibility);
  return text;
}

// Completes a phrase that relational_reason begins with "левая часть: " or "правая часть: ".
std::string side_fault_text(const EvaluationFault& fault) {
  using Kind = EvaluationFault::Kind;
  switch (fault.kind) {
    case Kind::no_result:
      return "пуста";
    case Kind::variable_without_number:
      return "переменная " + utf8(fault.name) + " не получила числа";
    case Kind::division_by_zero:
      return "деление на ноль";
    case Kind::out_of_range:
      return "результат знака " + quoted(fault.name) + " слишком велик";
    case Kind::missing_operand:
      return "знаку " + quoted(fault.name) + " не хватает операнда";
    case Kind::unknown_sign:
      // Three different troubles arrive as an unknown sign and are told apart by the name: one
      // that starts with a digit is a number too large to read, a bracket lacks its partner, and
      // the rest are signs not known. The test for an empty name must come before front().
      if (!fault.name.empty() && is_digit(static_cast<std::uint8_t>(fault.name.front())))
        return "число " + quoted(fault.name) + " слишком велико";
      if (fault.name == "(" || fault.name == ")")
        return "скобка " + quoted(fault.name) + " без пары";
      return "неизвестный знак " + quoted(fault.name);
  }
  return "";
}

// Codes for programs that read the JSON, kept apart from the Russian wording so that the wording
// can change without breaking them.
const char* fault_code(EvaluationFault::Kind kind) {
  using Kind = EvaluationFault::Kind;
  switch (kind) {
    case Kind::no_result:
      return "empty";
    case Kind::variable_without_number:
      return "variable_without_number";
    case Kind::division_by_zero:
      return "division_by_zero";
    case Kind::out_of_range:
      return "out_of_range";
    case Kind::missing_operand:
      return "missing_operand";
    case Kind::unknown_sign:
      return "unknown_sign";
  }
  return "";
}

// One explainer serves a whole tree, so the tables built in its constructor are made once and
// shared by all the recursive calls.
class Explainer {
 public:
  explicit Explainer(const FactStore& store) : store_(store), places_(store) {
    for (const HypotesisNode& h : store.hypotesis_node) hypotheses_.insert(h.text.view());
  }

  // The two early returns leave out "rules", and write_node takes the missing member as the sign
  // to stop there. Otherwise the rules come first as traced, then those passed over, and the
  // reason is chosen last, once it is known what values there were.
  Json node(const TracedNode& traced) {
    Json out = {{"node", utf8(traced.text)},
                {"hypothesis", is_hypothesis(traced.text)},
                {"certainty", json_number(traced.value)}};
    Json lines = Json::array();
    // A node that depends on itself ends here, with no value of its own at this point in the
    // chain.
    if (traced.under_way) {
      out["reason"] = "under_way";
      lines.push_back(
          "уже вычисляется выше по цепочке (правила зависят сами от себя): здесь значения нет");
      out["explanation"] = std::move(lines);
      return out;
    }
    if (traced.cut) {
      out["reason"] = "too_deep";
      lines.push_back("дальше объяснение не показывается: оно слишком велико");
      out["explanation"] = std::move(lines);
      return out;
    }

    const bool terminal = store_.is_terminal(traced.text);
    // Evidence counts as the user's answer for terminal nodes only; for others it isn't looked up.
    const Evidence* answer = terminal ? store_.evidence.find(traced.text) : nullptr;
    const auto& used = places_.used(traced.text);
    Json rules = Json::array();
    std::vector<double> values;
    for (std::size_t i = 0; i < traced.rules.size(); ++i) {
      const TracedRule& r = traced.rules[i];
      // Traced rules carry no table number, so the i-th is matched with the i-th place in chaining
      // order. This holds only while RulePlaces sorts as the chaining does. A traced rule beyond
      // that list gets the table size as its place, which rule() takes to mean "use the traced
      // copy".
      const std::size_t place = i < used.size() ? used[i] : store_.vur.size();
      rules.push_back(rule(r, place));
      if (r.value) values.push_back(*r.value);
    }
    for (std::size_t place : places_.unused(traced.text)) rules.push_back(unused_rule(place));
    if (answer) {
      out["answer_certainty"] = json_number(answer->certainty);
      values.push_back(answer->certainty);
      lines.push_back("ответ пользователя: " + num(answer->certainty));
    }

    if (traced.value) {
      // "answered" is kept for a value that came from the user alone; as soon as a rule was tried
      // as well, the reason is "values".
      out["reason"] = answer && traced.rules.empty() ? "answered" : "values";
      // With a single value nothing was combined, so the line would say nothing new. The answer
      // stands last in the list, after the rules' values.
      if (values.size() > 1) {
        std::string list;
        for (double v : values) list += (list.empty() ? "" : ", ") + num(v);
        lines.push_back("значения " + list + " сочетаются в " + num(*traced.value));
      }
    } else if (used.empty() && !terminal) {
      out["reason"] = "no_rules";
      // Tells a node that no rule concludes from one whose rules were all passed over, as the
      // remedy differs: the first needs a rule, the second a correction to one.
      lines.push_back(places_.unused(traced.text).empty()
                          ? "не факт, и ни одно правило его не выводит"
                          : "не факт, и ни одно правило, которое его выводит, не используется");
    } else {
      out["reason"] = "no_rule_value";
      lines.push_back("ни одно правило не дало значения");
    }
    out["explanation"] = std::move(lines);
    out["rules"] = std::move(rules);
    return out;
  }

  // Has the same members as a full node, with "rules" present but empty, so a reader of the JSON
  // needs no special case.
  Json never_evaluated(const std::string& text) {
    return {{"node", utf8(text)},
            {"hypothesis", is_hypothesis(text)},
            {"certainty", nullptr},
            {"reason", "not_evaluated"},
            {"explanation", Json::array({"вычисление до этого узла не дошло"})},
            {"rules", Json::array()}};
  }

 private:
  bool is_hypothesis(std::string_view node) const { return hypotheses_.count(node) > 0; }

  Json rule_head(const Rule& rule, std::size_t place) {
    Json out = {{"rule", place < store_.vur.size() ? Json(place + 1) : Json()},
                {"text", rule_text(rule, place + 1)},
                {"kind", utf8(rule.kind)},
                {"reversibility", utf8(rule.reversibility)},
                {"rule_certainty", json_number(rule.certainty)}};
    return out;
  }

  Json unused_rule(std::size_t place) {
    const Rule& rule = store_.vur[place];
    Json out = rule_head(rule, place);
    out["used"] = false;
    out["value"] = nullptr;
    // A known kind can only be relational here, because RulePlaces files no other known kind among
    // the unused.
    if (rule_kind(rule)) {
      out["reason"] = "relational_with_second_premise";
      out["explanation"] = Json::array({"у правила с выражением есть вторая посылка " +
                                        quoted(rule.premise2) + ": правило не используется"});
    } else {
      out["reason"] = "unknown_kind";
      out["explanation"] = Json::array(
          {"вид правила " + quoted(rule.kind) + " не s, a, o и не f: правило не используется"});
    }
    return out;
  }

  // A premise as evaluated; its own explanation goes in when it has no value or the value 0.
  Json premise(const Rule& rule, std::size_t index, const TracedRule& traced) {
    const Text& text = index == 0 ? rule.premise1 : rule.premise2;
    const std::string& polarity = index == 0 ? rule.polarity1 : rule.polarity2;
    Json out = {{"text", utf8(text)}, {"polarity", utf8(polarity)}};
    // The trace holds only the premises that were reached, so a shorter list means evaluation
    // stopped before this one.
    if (index >= traced.premises.size()) {
      out["evaluated"] = false;
      return out;
    }
    const TracedNode& p = traced.premises[index];
    out["evaluated"] = true;
    out["certainty"] = json_number(p.value);
    // The recursion that makes the tree. A premise with a value other than 0 is not followed
    // further, which keeps the explanation to the branches that failed or gave nothing.
    if (!p.value || *p.value == 0) out["why"] = node(p);
    return out;
  }

  Json rule(const TracedRule& traced, std::size_t place) {
    // The table's own rule: the copy on the stack has "empty" second premises for "s" and "f".
    const Rule& rule = place < store_.vur.size() ? store_.vur[place] : traced.copy;
    Json out = rule_head(rule, place);
    out["used"] = true;
    out["value"] = json_number(traced.value);
    Json premises = Json::array();
    // A relational rule has an expression where others have a premise node, so it gets no
    // "premises"; relational_reason adds "relation" to `out` instead.
    if (!is_relational(rule)) {
      premises.push_back(premise(rule, 0, traced));
      if (has_two_premises(rule)) premises.push_back(premise(rule, 1, traced));
    }
    Reason reason = is_relational(rule)      ? relational_reason(rule, traced, out)
                    : has_two_premises(rule) ? two_premise_reason(rule, traced)
                                             : simple_reason(rule, traced);
    // Only a plain value can have been limited: for other reasons `raw` stays 0. A product of 1.2
    // with a traced value of 1 adds the line, a product of 0.9 does not.
    if (reason.code == "value" && traced.value && std::fabs(reason.raw) > 1)
      reason.lines.push_back("значение " + num(reason.raw) + " ограничено до " +
                             num(*traced.value));
    out["reason"] = reason.code;
    out["explanation"] = reason.lines;
    if (!premises.empty()) out["premises"] = std::move(premises);
    return out;
  }

  struct Reason {
    std::string code;
    Json lines = Json::array();
    double raw = 0;  // the product before it was limited to [-1, 1]
  };

  static Reason reason(std::string code, std::string line) {
    Reason r{std::move(code)};
    r.lines.push_back(std::move(line));
    return r;
  }

  // The causes that leave any rule without a value or at 0, from the steps of its value once its
  // premise values are known; none when the rule gives its value in the ordinary way.
  static std::optional<Reason> common_reason(const Rule& rule, const RuleValueSteps& steps,
                                             const std::string& cut_line) {
    using Outcome = RuleValueSteps::Outcome;
    // Outcomes without any value are dealt with first, since the factor and certainty tests below
    // make sense only for a rule that gave one.
    switch (steps.outcome) {
      case Outcome::unknown_polarity1:
      case Outcome::unknown_polarity2: {
        const FlagText& polarity =
            steps.outcome == Outcome::unknown_polarity1 ? rule.polarity1 : rule.polarity2;
        return reason("unknown_polarity", "полярность " + quoted(polarity) +
                                              " не pos и не neg: правило не дает значения");
      }
      case Outcome::unknown_reversibility:
        return reason("unknown_reversibility", "флаг обратимости " + quoted(rule.reversibility) +
                                                   " не д, r, н и не n: правило не дает значения");
      case Outcome::not_a_number:
        return reason("not_a_number", "значение правила не число");
      case Outcome::value:
        break;
    }
    // When a rule is both cut and of certainty 0, the cut is the cause named, because it is tested
    // first.
    if (steps.factor == 0) return reason("non_reversible_cut", cut_line);
    if (rule.certainty == 0) return reason("zero_certainty", "К.О. правила 0: правило дает 0");
    return std::nullopt;
  }

  // The value of the ordinary way, with the product before it was limited.
  static Reason value_reason(const RuleValueSteps& steps, std::string line) {
    Reason r = reason("value", std::move(line));
    r.raw = steps.product;
    return r;
  }

  Reason missing_premise(const Rule& rule, std::size_t index) {
    const Text& text = index == 0 ? rule.premise1 : rule.premise2;
    std::string line = has_two_premises(rule) ? "у посылки " + std::to_string(index + 1) + " " +
                                                    quoted(text) + " нет значения"
                                              : "у посылки " + quoted(text) + " нет значения";
    // The second premise is evaluated only after the first has a value, so the reader is told not
    // to look for it.
    if (index == 0 && has_two_premises(rule)) line += ", посылка 2 не вычислялась";
    return reason("premise_without_value", line);
  }

  // The causes are tried from the most basic: no premise value, then the common ones, then a
  // premise of 0. Testing for 0 earlier would hide an unknown polarity or flag, which leaves the
  // rule without a value at all.
  Reason simple_reason(const Rule& rule, const TracedRule& traced) {
    if (traced.premises.empty() || !traced.premises[0].value) return missing_premise(rule, 0);
    const double v = *traced.premises[0].value;
    const RuleValueSteps steps = simple_rule_steps(rule_terms(rule), v);
    const std::string premise = quoted(rule.premise1) + " = " + num(v);
    if (auto r = common_reason(
            rule, steps,
            "правило необратимое, а посылка " + premise + " меньше нуля: правило дает 0"))
      return *r;
    if (v == 0) return reason("zero_premise", "посылка " + premise + ": правило дает 0");
    // The signed value is shown only for a negated premise, where it differs from the one just
    // printed.
    return value_reason(
        steps, "посылка " + premise +
                   (rule.polarity1 == "neg" ? ", с отрицанием " + num(steps.signed1) : ""));
  }

  Reason two_premise_reason(const Rule& rule, const TracedRule& traced) {
    if (traced.premises.empty() || !traced.premises[0].value) return missing_premise(rule, 0);
    if (traced.premises.size() < 2 || !traced.premises[1].value) return missing_premise(rule, 1);
    const RuleValueSteps steps = two_premise_rule_steps(rule_terms(rule), *traced.premises[0].value,
                                                        *traced.premises[1].value);
    const double m = steps.conjunction;
    // Both the signed and the rounded values are shown, because a small premise can be lost in the
    // rounding and the result 0 would otherwise look unexplained.
    const std::string rounding = "значения посылок со знаком " + num(steps.signed1) + " и " +
                                 num(steps.signed2) + " округляются до " + num(steps.rounded1) +
                                 " и " + num(steps.rounded2) + ", меньшее " + num(m);
    if (auto r = common_reason(
            rule, steps,
            rounding + "; правило необратимое, а " + num(m) + " меньше нуля: правило дает 0"))
      return *r;
    // Reached only when no common cause applied, so the smaller rounded value is itself what makes
    // the rule give 0.
    if (m == 0) return reason("rounded_to_zero", rounding + ": правило дает 0");
    return value_reason(steps, rounding);
  }

  // Also fills out["relation"], in which "holds" stays null when the expression could not be
  // evaluated.
  Reason relational_reason(const Rule& rule, const TracedRule& traced, Json& out) {
    Json relation = {{"expression", utf8(rule.premise1)}, {"holds", nullptr}};
    Json variables = Json::array();
    std::string values;
    for (const UsedVariable& v : traced.variables) {
      variables.push_back({{"name", utf8(v.name)}, {"value", json_number(v.value)}});
      values += (values.empty() ? "" : ", ") + utf8(v.name) + " = " +
                (v.value ? num(*v.value) : "не число");
    }
    relation["variables"] = variables;
    Reason r;
    if (!traced.holds) {
      const RelationFault& f = traced.fault;
      // The lack of a comparison sign takes precedence in the code over any fault in a side's
      // formula; the side and the name are still given.
      relation["fault"] = f.no_operator ? "no_comparison_sign" : fault_code(f.formula.kind);
      relation["side"] = f.right_side ? "right" : "left";
      if (!f.formula.name.empty()) relation["name"] = utf8(f.formula.name);
      std::string cause;
      if (!traced.relation_evaluated)
        cause = "выражение не вычислялось";
      else if (f.no_operator &&
               (f.right_side || f.formula.kind == EvaluationFault::Kind::no_result))
        cause = "в выражении нет знака сравнения";
      else
        cause = std::string(f.right_side ? "правая" : "левая") +
                " часть: " + side_fault_text(f.formula);
      r = reason("relation_failed", "выражение не вычисляется: " + cause);
    } else {
      // The truth of the relation is a number, and above 0 means true; signed1 is that number
      // after the rule's polarity.
      relation["holds"] = *traced.holds > 0;
      const RuleValueSteps steps = relational_rule_steps(rule_terms(rule), *traced.holds);
      const double t = steps.signed1;
      const std::string outcome =
          std::string(*traced.holds > 0 ? "выражение истинно" : "выражение ложно") +
          (rule.polarity1 == "neg" ? ", с отрицанием " + num(t) : "");
      if (auto common = common_reason(
              rule, steps,
              outcome + "; правило необратимое, а " + num(t) + " меньше нуля: правило дает 0"))
        r = *common;
      else
        r = value_reason(steps, outcome);
    }
    // Added to failures and values alike, as the last line about the expression, so that the
    // numbers behind either can be checked.
    if (!values.empty()) r.lines.push_back("значения переменных: " + values);
    out["relation"] = std::move(relation);
    return r;
  }

  const FactStore& store_;
  RulePlaces places_;
  std::unordered_set<std::string_view> hypotheses_;  // views of the store's texts
};

// Reads only the JSON, so a member renamed in Explainer has to be renamed here too. An indent of 0
// marks the node that was asked about: only there is a hypothesis without a value called "нет
// заключения", while deeper down it is one more node with no value.
void write_node(std::ostream& out, const Json& node, std::size_t indent) {
  const std::string pad(indent, ' ');
  const Json& certainty = node["certainty"];
  out << pad << node["node"].get<std::string>() << ": "
      << (certainty.is_null()
              ? (indent == 0 && node["hypothesis"].get<bool>() ? "нет заключения" : "нет значения")
              : real_to_text(certainty.get<double>()))
      << '\n';
  for (const Json& line : node["explanation"])
    out << pad << "  " << line.get<std::string>() << '\n';
  if (!node.contains("rules")) return;
  // The test for "used" comes before the one for a null value, as a rule passed over has a null
  // value too but was never tried.
  for (const Json& rule : node["rules"]) {
    const Json& value = rule["value"];
    out << pad << "  " << rule["text"].get<std::string>() << ": "
        << (!rule["used"].get<bool>() ? "не используется"
            : value.is_null()         ? "нет значения"
                                      : "дает " + real_to_text(value.get<double>()))
        << '\n';
    for (const Json& line : rule["explanation"])
      out << pad << "    " << line.get<std::string>() << '\n';
    // Missing for relational rules and for those passed over, which have no evaluated premises to
    // go into.
    if (!rule.contains("premises")) continue;
    for (const Json& premise : rule["premises"])
      if (premise.contains("why")) write_node(out, premise["why"], indent + 4);
  }
}

}  // namespace

// `node` is read only when there is no trace; otherwise the name comes from the trace itself. Each
// call builds a new Explainer, which goes over the whole rule table.
Json why_not_json(const FactStore& store, const std::string& node,
                  const std::optional<TracedNode>& traced) {
  Explainer explainer(store);
  return traced ? explainer.node(*traced) : explainer.never_evaluated(node);
}

// Expects the object why_not_json returns, as members are read without checking that they exist.
void write_why_not_text(std::ostream& out, const Json& explanation) {
  write_node(out, explanation, 0);
}

}  // namespace vur::cli
