/*
 * Builds the Russian lines of the WHY and HOW explanations from rule fields, node texts and
 * certainties turned to text. Small lookups turn a kind or polarity code into wording and give
 * nullopt for a code they do not know; the builders then return the lines made so far, marked not
 * complete. On the HOW side the recorded rule applications come first, and the user's answers are
 * used when there are none. The tables are only read, and no state is kept between calls.
 */
#include "engine/infer/explanations.h"

#include "engine/kb/rule_kind.h"
#include "platform/cp866.h"
#include "platform/real_text.h"

namespace vur {

// why_text also takes a value from here as the sign that the rule has a second premise to explain.
std::optional<std::string> rule_connective(const std::string& kind) {
  if (kind == "a") return "AND";
  if (kind == "o") return "OR";
  return std::nullopt;
}

// Unlike how_negation_text, this has no wording for "empty", so a WHY premise with that polarity
// ends the explanation.
std::optional<std::string> premise_use_text(const std::string& polarity) {
  // The second letter of «еe» is a Latin e: the text is shown as the system has always shown it.
  if (polarity == "pos") return " как Вы еe видите."_cp;
  if (polarity == "neg") return " с отрицанием."_cp;
  return std::nullopt;
}

namespace {

// "ПОСЫЛКА n: ..." and how it is used; false for an unknown polarity.
bool add_why_premise(ExplanationText& out, std::string_view number, std::string_view premise,
                     const std::string& polarity) {
  // Added before the polarity is looked up, so a premise of unknown polarity is still shown,
  // without the line on its use.
  out.lines.push_back("ПОСЫЛКА "_cp + std::string(number) + ": " + std::string(premise));
  auto use = premise_use_text(polarity);
  if (!use) return false;
  out.lines.push_back("ЭТА ПОСЫЛКА ИСПОЛЬЗУЕТСЯ "_cp + *use);
  return true;
}

ExplanationText incomplete(ExplanationText text) {
  text.complete = false;
  return text;
}

}  // namespace

// A complete text has six lines for a rule with one premise (two of heading, the conclusion, two
// for the premise, the certainty) and eight for AND and OR.
ExplanationText why_text(const Rule& rule) {
  ExplanationText out;
  const auto connective = rule_connective(rule.kind);
  if (connective) {
    out.lines.push_back("ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА:"_cp);
    out.lines.push_back(*connective + " ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:"_cp);
  } else if (rule_kind(rule)) {
    out.lines.push_back("ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА"_cp);
    // AND and OR were taken by the branch above, so a known kind other than "s" is the relational
    // one here.
    out.lines.push_back(rule.kind == "s"
                            ? "ПРОСТОГО ТИПА, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:"_cp
                            : "С РЕЛЯЦИОННЫМ ВЫРАЖЕНИЕМ, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:"_cp);
  } else {
    return incomplete(std::move(out));
  }
  out.lines.push_back(" " + rule.conclusion);
  if (!add_why_premise(out, "1", rule.premise1, rule.polarity1)) return incomplete(std::move(out));
  // Without a connective the second premise is passed over, whatever the rule holds there.
  if (connective && !add_why_premise(out, "2", rule.premise2, rule.polarity2))
    return incomplete(std::move(out));
  out.lines.push_back("КОЭФФИЦИЕНТ ОПРЕДЕЛЕННОСТИ ИМПЛИКАЦИИ РАВЕН "_cp +
                      real_to_text(rule.certainty));
  return out;
}

std::optional<std::string> how_rule_kind_text(const std::string& kind) {
  if (kind == "s") return " простая импликация"_cp;
  if (kind == "a") return " импликация типа И"_cp;
  if (kind == "o") return " импликация типа ИЛИ"_cp;
  if (kind == "f") return " импликация с реляционным выражением"_cp;
  return std::nullopt;
}

std::optional<std::string> how_negation_text(const std::string& polarity) {
  // "empty" is the polarity of an absent second premise; it must be accepted, since
  // how_application_text puts both premises through here for every kind.
  if (polarity == "pos" || polarity == kEmpty) return std::string();
  if (polarity == "neg") return std::string("NOT");
  return std::nullopt;
}

std::vector<std::pair<Rule, double>> rule_summaries_for(const ConsultationTables& store,
                                                        std::string_view node) {
  std::vector<std::pair<Rule, double>> out;
  for (const InferSummary& s : store.infer_summary)
    if (s.rule.conclusion == node) out.emplace_back(s.rule, s.certainty);
  return out;
}

std::string how_heading() {
  return "ПРАВИЛА, ПОДДЕРЖИВАЮЩИЕ ЭТО ЗАКЛЮЧЕНИЕ:"_cp;
}

namespace {

// The polarity is checked first, so an unknown one leaves no line at all for this premise, unlike
// in add_why_premise.
bool add_how_premise(ExplanationText& out, std::string_view number, const std::string& polarity,
                     std::string_view premise) {
  auto negation = how_negation_text(polarity);
  if (!negation) return false;
  // With "neg" and a premise X the line ends in NOT(X), with "pos" in (X).
  out.lines.push_back(" ПОСЫЛКОЙ "_cp + std::string(number) + " БЫЛО: "_cp + *negation + "(" +
                      std::string(premise) + ")");
  return true;
}

}  // namespace

// A complete text has five lines; an unknown kind leaves just the first.
ExplanationText how_application_text(std::string_view node, const Rule& rule, double value) {
  ExplanationText out;
  out.lines.push_back(" ВЫВЕДЕНО: "_cp + std::string(node));
  auto kind = how_rule_kind_text(rule.kind);
  if (!kind) return incomplete(std::move(out));
  out.lines.push_back(" ИСПОЛЬЗОВАЛАСЬ "_cp + *kind);
  if (!add_how_premise(out, "1", rule.polarity1, rule.premise1)) return incomplete(std::move(out));
  if (!add_how_premise(out, "2", rule.polarity2, rule.premise2)) return incomplete(std::move(out));
  out.lines.push_back("К.О. ПРИ ИСПОЛЬЗОВАНИИ ЭТОГО ПРАВИЛА РАВЕН: "_cp + real_to_text(value));
  return out;
}

std::vector<std::string> how_answer_lines(const RuleTables& rules, const ConsultationTables& state,
                                          std::string_view node) {
  std::vector<std::string> lines;
  for (const TerminalNode& terminal : rules.terminal_node) {
    // Answers are shown once for each matching terminal record, so a node listed there twice has
    // its answers repeated.
    if (terminal.text != node) continue;
    for (const Evidence& answer : state.evidence) {
      if (answer.node != node) continue;
      lines.push_back("ВЫ СКАЗАЛИ, ЧТО: "_cp);
      lines.push_back(" " + std::string(node));
      lines.push_back("С КОЭФФИЦИЕНТОМ ОПРЕДЕЛЕННОСТИ: "_cp + real_to_text(answer.certainty));
    }
  }
  return lines;
}

// The store holds both the rule tables and the consultation tables, so it is passed as each.
std::vector<std::string> how_answer_lines(const FactStore& store, std::string_view node) {
  return how_answer_lines(store, store, node);
}

std::vector<std::string> how_lines(const RuleTables& rules, const ConsultationTables& state,
                                   std::string_view node) {
  const auto summaries = rule_summaries_for(state, node);
  // One recorded application is enough to leave the user's answers out, even for a terminal node
  // that was asked.
  if (summaries.empty()) return how_answer_lines(rules, state, node);
  std::vector<std::string> lines{how_heading()};
  for (const auto& [rule, value] : summaries) {
    const ExplanationText text = how_application_text(node, rule, value);
    // The complete flag is not looked at: an application cut short adds the lines it has and the
    // next one follows. Two complete applications give 1 + 5 + 5 = 11 lines.
    lines.insert(lines.end(), text.lines.begin(), text.lines.end());
  }
  return lines;
}

}  // namespace vur
