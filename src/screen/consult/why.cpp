#include "screen/consult/why.h"

#include "platform/cp866.h"

namespace vur {

std::optional<std::string> rule_connective(const std::string& kind) {
  if (kind == "a") return "AND";
  if (kind == "o") return "OR";
  return std::nullopt;
}

std::optional<std::string> premise_use_text(const std::string& polarity) {
  // The second letter of «еe» is a Latin e: the text is shown as the system has always shown it.
  if (polarity == "pos") return " как Вы еe видите."_cp;
  if (polarity == "neg") return " с отрицанием."_cp;
  return std::nullopt;
}

namespace {

// "ПОСЫЛКА n: ..." and how it is used; false for an unknown polarity.
bool write_premise(Console& console, const std::string& number, const std::string& premise,
                   const std::string& polarity) {
  console.write_line("ПОСЫЛКА "_cp + number + ": " + premise);
  auto use = premise_use_text(polarity);
  if (!use) return false;
  console.write_line("ЭТА ПОСЫЛКА ИСПОЛЬЗУЕТСЯ "_cp + *use);
  return true;
}

void write_rule_certainty(Console& console, double certainty) {
  console.write("КОЭФФИЦИЕНТ ОПРЕДЕЛЕННОСТИ ИМПЛИКАЦИИ РАВЕН "_cp);
  console.write_real(certainty);
  console.new_line();
}

}  // namespace

bool show_why(Console& console, const Rule& rule) {
  if (auto connective = rule_connective(rule.kind)) {
    console.clear_window();
    console.new_line();
    console.write_line("ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА:"_cp);
    console.write_line(*connective + " ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:"_cp);
    console.write_line(" " + rule.conclusion);
    if (!write_premise(console, "1", rule.premise1, rule.polarity1)) return false;
    if (!write_premise(console, "2", rule.premise2, rule.polarity2)) return false;
    write_rule_certainty(console, rule.certainty);
    return true;
  }
  std::string form;
  if (rule.kind == "s")
    form = "ПРОСТОГО ТИПА, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:"_cp;
  else if (rule.kind == "f")
    form = "С РЕЛЯЦИОННЫМ ВЫРАЖЕНИЕМ, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:"_cp;
  else
    return false;
  console.clear_window();
  console.new_line();
  console.write_line("ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА"_cp);
  console.write_line(form);
  console.write_line(" " + rule.conclusion);
  if (!write_premise(console, "1", rule.premise1, rule.polarity1)) return false;
  write_rule_certainty(console, rule.certainty);
  return true;
}

}  // namespace vur
