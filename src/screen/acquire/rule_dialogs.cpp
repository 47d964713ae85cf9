/*
 * Describes the dialogs of the four rule kinds as data and runs each as an optional section. A
 * section function builds its description and hands it to rule_section, which asks the section
 * question and, on Да, repeats enter_one_rule until no more rules follow. The questions are asked
 * in list order, and each answer goes to the field named beside it, so wording can change freely
 * but the field tags decide what is stored.
 */
#include "screen/acquire/rule_dialogs.h"

#include "platform/cp866.h"
#include "screen/acquire/rule_dialog_engine.h"
#include "screen/acquire/section_question.h"
#include "screen/acquire/yes_no.h"

namespace vur {

namespace {

// The texts differ between the kinds in their blanks; each is the system's own text.

RuleKind simple_rule() {
  // There is no second premise to ask about, so premise2 and polarity2 keep the kEmpty that
  // run_dialog puts there.
  return {"s",
          "    ЗАДАНИЕ ПРОСТОГО ПРАВИЛА-ИМПЛИКАЦИИ"_cp,
          {
              {"Что может быть выведено из этой импликации? "_cp, RuleInput::text_line,
               RuleField::conclusion},
              {" Что утверждается в посылке\n(положительная форма)?  "_cp, RuleInput::text_line,
               RuleField::premise1},
              {"Должно ли условие отрицаться NOT ?"_cp, RuleInput::yes_no, RuleField::polarity1},
              {"Правило обратимо или нет ?"_cp, RuleInput::yes_no, RuleField::reversibility},
          },
          "Каков коэффициент определенности \nдиапазон [0-1]? "_cp};
}

// AND and OR rules differ only in the kind letter and the title. Each premise is followed by its
// own NOT question: Да to the first and Нет to the second store polarity1 "neg" and polarity2
// "pos". Reversibility keeps the answer letter itself, "д" or "н".
RuleKind two_premise_rule(const std::string& kind, const std::string& title) {
  return {kind,
          title,
          {
              {"Что может быть выведено из этой импликации?  "_cp, RuleInput::text_line,
               RuleField::conclusion},
              {"Что утверждается в первом условии посылки?  "_cp, RuleInput::text_line,
               RuleField::premise1},
              {"Должно ли условие отрицаться NOT ?"_cp, RuleInput::yes_no, RuleField::polarity1},
              {"Что утверждается во втором условии посылки?  "_cp, RuleInput::text_line,
               RuleField::premise2},
              {"Должно ли условие отрицаться NOT ?"_cp, RuleInput::yes_no, RuleField::polarity2},
              {"Правило обратимо или нет?"_cp, RuleInput::yes_no, RuleField::reversibility},
          },
          "Каков коэффициент определенности\nдиапазон [0-1]? "_cp};
}

// The whole expression is stored as typed in premise1; nothing here parses it.
RuleKind relational_rule() {
  return {"f",
          " ЗАДАНИЕ ПРАВИЛА В ВИДЕ РЕЛЯЦИОННОГО ВЫРАЖЕНИЯ"_cp,
          {
              {"Что может быть выведено из этой импликации?  "_cp, RuleInput::text_line,
               RuleField::conclusion},
              {"Формулировать реляционное выражение,\n  используемое в посылке?  "_cp,
               RuleInput::text_line, RuleField::premise1},
              {"Должно ли выражение отрицаться NOT ?"_cp, RuleInput::yes_no, RuleField::polarity1},
              {"Правило обратимо или нет ?"_cp, RuleInput::yes_no, RuleField::reversibility},
          },
          "Каков коэффициент определенности\nдиапазон [0-1]? "_cp};
}

// Returns true once the section is accepted, and by then at least one rule dialog has run. The
// lambda holds kind by reference, which works because the callers' temporary description lives
// until this call returns.
bool rule_section(Context& ctx, const std::string& question, const RuleKind& kind) {
  if (!ask_section_question(ctx.console, question)) return false;
  entry_loop(ctx.console, [&] { enter_one_rule(ctx, kind); });
  return true;
}

}  // namespace

bool enter_simple_rules(Context& ctx) {
  return rule_section(ctx, "  Нужны ли простые\nправила-импликации?"_cp, simple_rule());
}

bool enter_and_rules(Context& ctx) {
  return rule_section(ctx, "  Нужны ли правила-\nимпликации AND?"_cp,
                      two_premise_rule("a", "   ЗАДАНИЕ ПРАВИЛА-ИМПЛИКАЦИИ С AND "_cp));
}

bool enter_or_rules(Context& ctx) {
  return rule_section(ctx, "  Нужны ли правила-\nимпликации OR?"_cp,
                      two_premise_rule("o", "      ЗАДАНИЕ ПРАВИЛА-ИМПЛИКАЦИИ С OR "_cp));
}

bool enter_relational_rules(Context& ctx) {
  return rule_section(ctx, "  Нужны ли правила в виде\nреляционных выражений?"_cp,
                      relational_rule());
}

}  // namespace vur
