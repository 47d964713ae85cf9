#include "screen/consult/how.h"

#include "platform/cp866.h"

namespace vur {

std::optional<std::string> how_rule_kind_text(const std::string& kind) {
  if (kind == "s") return " простая импликация"_cp;
  if (kind == "a") return " импликация типа И"_cp;
  if (kind == "o") return " импликация типа ИЛИ"_cp;
  if (kind == "f") return " импликация с реляционным выражением"_cp;
  return std::nullopt;
}

std::optional<std::string> how_negation_text(const std::string& polarity) {
  if (polarity == "pos" || polarity == kEmpty) return std::string();
  if (polarity == "neg") return std::string("NOT");
  return std::nullopt;
}

std::vector<std::pair<Rule, double>> rule_summaries_for(const FactStore& store,
                                                        const std::string& node) {
  std::vector<std::pair<Rule, double>> out;
  for (const InferSummary& s : store.infer_summary)
    if (s.rule.conclusion == node) out.emplace_back(s.rule, s.certainty);
  return out;
}

namespace {

bool write_premise(Console& console, const std::string& number, const std::string& polarity,
                   const std::string& premise) {
  auto negation = how_negation_text(polarity);
  if (!negation) return false;
  console.write_line(" ПОСЫЛКОЙ "_cp + number + " БЫЛО: "_cp + *negation + "(" + premise + ")");
  return true;
}

// One rule application; false when the record is abandoned part-way.
bool write_application(Console& console, const std::string& node, const Rule& rule, double value) {
  console.write_line(" ВЫВЕДЕНО: "_cp + node);
  auto kind = how_rule_kind_text(rule.kind);
  if (!kind) return false;
  console.write_line(" ИСПОЛЬЗОВАЛАСЬ "_cp + *kind);
  if (!write_premise(console, "1", rule.polarity1, rule.premise1)) return false;
  if (!write_premise(console, "2", rule.polarity2, rule.premise2)) return false;
  console.write("К.О. ПРИ ИСПОЛЬЗОВАНИИ ЭТОГО ПРАВИЛА РАВЕН: "_cp);
  console.write_real(value);
  console.new_line();
  console.new_line();
  return true;
}

void explain_derived(Console& console, const std::string& node,
                     const std::vector<std::pair<Rule, double>>& summaries) {
  console.clear_window();
  console.write_line("ПРАВИЛА, ПОДДЕРЖИВАЮЩИЕ ЭТО ЗАКЛЮЧЕНИЕ:"_cp);
  console.new_line();
  for (const auto& [rule, value] : summaries)
    if (write_application(console, node, rule, value)) console.read_line();
}

void explain_answer(Context& ctx, const std::string& node) {
  Console& console = ctx.console;
  for (const TerminalNode& terminal : ctx.store.terminal_node) {
    if (terminal.text != node) continue;
    for (const Evidence& answer : ctx.store.evidence) {
      if (answer.node != node) continue;
      console.write_line("ВЫ СКАЗАЛИ, ЧТО: "_cp);
      console.write_line(" " + node);
      console.write("С КОЭФФИЦИЕНТОМ ОПРЕДЕЛЕННОСТИ: "_cp);
      console.write_real(answer.certainty);
      console.new_line();
    }
  }
}

}  // namespace

bool how(Context& ctx, const std::string& letter, const std::string& node) {
  if (letter == "д"_cp) return true;
  if (letter != "к"_cp) return false;
  const auto summaries = rule_summaries_for(ctx.store, node);
  if (!summaries.empty())
    explain_derived(ctx.console, node, summaries);
  else if (ctx.store.is_terminal(node) && ctx.store.evidence.find(node))
    explain_answer(ctx, node);
  return false;
}

}  // namespace vur
