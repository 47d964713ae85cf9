#include "screen/consult/answers.h"

#include <gtest/gtest.h>

#include "screen/consult/consult_rig.h"
#include "screen/consult/screen_io.h"

namespace vur {
namespace {

using test::cp;
using test::pad;
using test::window_row;

Rule simple_rule(const std::string& conclusion, const std::string& premise, double cf) {
  return Rule{"s", "r", cp(conclusion), "pos", cp(premise), "empty", "empty", cf};
}

// The rule stack of a question asked three rules deep, innermost first.
void push_three_rules(FactStore& store) {
  for (const Rule& r :
       {simple_rule("H", "X", 0.9), simple_rule("X", "Y", 0.8), simple_rule("Y", "T", 0.7)}) {
    store.dbvur.add_first(r);
    store.tdbvur.add_first(r);
  }
}

TEST(ProcessAnswer, WhyWalksOutwardsThenTheAnswerRebuildsTheStack) {
  test::Rig rig;
  rig.console.make_window(WindowSpec{1, 0x07, 0, "", 0, 0, 24, 80});
  push_three_rules(rig.store);
  const auto full = rig.store.tdbvur.snapshot();
  rig.terminal.push("\r\r\r");
  ScreenConsultationIo io(rig.ctx);
  const NodeAnswer why{Answer::why};
  for (const char* premise : {"T", "Y", "X"}) {
    EXPECT_FALSE(process_answer(rig.store, io, "T", why));
    EXPECT_EQ(rig.row(4), pad("ПОСЫЛКА 1: " + std::string(premise)));
    EXPECT_EQ(rig.store.adjustflag.size(), 1u);
  }
  EXPECT_TRUE(rig.store.dbvur.empty());
  EXPECT_EQ(rig.terminal.keys_left(), 0u);  // one ENTER prompt per explained rule
  // Nothing is left to explain: no prompt, the window only moves on a line.
  EXPECT_FALSE(process_answer(rig.store, io, "T", why));
  EXPECT_EQ(rig.row(4), pad("ПОСЫЛКА 1: X"));
  EXPECT_EQ(rig.store.tdbvur.snapshot(), full);

  EXPECT_EQ(process_answer(rig.store, io, "T", NodeAnswer{Answer::yes}), 1.0);
  EXPECT_EQ(rig.store.dbvur.snapshot(), full);
  EXPECT_TRUE(rig.store.adjustflag.empty());
}

TEST(ProcessAnswer, WhySkipsARuleItCannotExplain) {
  test::Rig rig;
  rig.console.make_window(WindowSpec{1, 0x07, 0, "", 0, 0, 24, 80});
  const Rule good = simple_rule("H", "X", 0.9);
  Rule bad = simple_rule("X", "T", 0.5);
  bad.polarity1 = "maybe";
  rig.store.dbvur.add_first(good);
  rig.store.dbvur.add_first(bad);
  rig.terminal.push("\r");
  why_step(rig.ctx);
  EXPECT_EQ(rig.row(4), pad("ПОСЫЛКА 1: X"));
  EXPECT_EQ(rig.store.dbvur.snapshot(), std::vector<Rule>{bad});
  EXPECT_EQ(rig.store.adjustflag.size(), 1u);
}

// The formula menu after a relational rule, with the rule still innermost on the stack.
struct FormulaRig : test::ConsultRig {
  FormulaRig() {
    console.select_window(win::consultation);
    console.clear_window();
    console.write(cp("Введите значение переменной x: 5"));
    console.new_line();
    rule_ = Rule{"f", "r", cp("Большой"), "pos", "x > 3", "empty", "empty", 0.9};
    store.dbvur.add_first(simple_rule("H", "Большой", 1.0));
    store.tdbvur.add_first(simple_rule("H", "Большой", 1.0));
    store.dbvur.add_first(rule_);
    store.tdbvur.add_first(rule_);
  }
  Rule rule_;
};

TEST(FormulaMenu, WhyExplainsTheRelationalRuleAndTheMenuComesBackBelowIt) {
  FormulaRig rig;
  const std::size_t first_menu = rig.type("П");
  const std::size_t prompt = rig.keys("\r");
  const std::size_t second_menu = rig.keys(keys::kEnter);
  confirm_formula_questions(rig.ctx, cp("Большой"), 0.9);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);

  EXPECT_EQ(rig.frame_row(first_menu, 2), window_row(2, "Введите значение переменной x: 5"));
  EXPECT_EQ(rig.frame_row(first_menu, 3), window_row(3, ""));
  EXPECT_EQ(rig.frame_row(first_menu, 4), window_row(4, ""));
  EXPECT_EQ(rig.frame_row(first_menu, 5), window_row(5, "Для просмотра причины этих вопросов,"));
  EXPECT_EQ(rig.frame_row(first_menu, 6), window_row(6, "или такой обработки введите:"));
  // Two lines below the cursor line, three columns right: the cursor is at the start of row 7.
  EXPECT_EQ(rig.frame_row(first_menu, 9), window_row(9, "   ┌───────┐"));
  EXPECT_EQ(rig.frame_row(first_menu, 10), window_row(10, "   │ДАЛЬШЕ │"));
  EXPECT_EQ(rig.frame_row(first_menu, 12), window_row(12, "   │СПРАВКА│"));

  EXPECT_EQ(rig.frame_row(prompt, 3), window_row(3, "ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА"));
  EXPECT_EQ(rig.frame_row(prompt, 4),
            window_row(4, "С РЕЛЯЦИОННЫМ ВЫРАЖЕНИЕМ, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:"));
  EXPECT_EQ(rig.frame_row(prompt, 6), window_row(6, "ПОСЫЛКА 1: x > 3"));
  EXPECT_EQ(rig.frame_row(prompt, 24),
            pad("                         Для продолжения нажмите ENTER"));

  EXPECT_EQ(rig.frame_row(second_menu, 8),
            window_row(8, "КОЭФФИЦИЕНТ ОПРЕДЕЛЕННОСТИ ИМПЛИКАЦИИ РАВЕН 0.9"));
  EXPECT_EQ(rig.frame_row(second_menu, 11), window_row(11, "Для просмотра причины этих вопросов,"));
  EXPECT_EQ(rig.frame_row(second_menu, 12), window_row(12, "или такой обработки введите:"));

  // ДАЛЬШЕ records nothing and leaves the stack complete.
  EXPECT_TRUE(rig.store.evidence.empty());
  EXPECT_EQ(rig.store.dbvur.snapshot(), rig.store.tdbvur.snapshot());
  EXPECT_EQ(rig.store.dbvur.size(), 2u);
  EXPECT_TRUE(rig.store.adjustflag.empty());
}

// Once every rule is explained, ПОЧЕМУ only moves on a line and the menu comes back below.
TEST(FormulaMenu, WhyWithNothingLeftToExplainMovesOnALine) {
  FormulaRig rig;
  rig.type("П");
  rig.keys("\r");
  rig.type("П");
  rig.keys("\r");
  rig.type("П");
  const std::size_t last_menu = rig.type("Д");
  confirm_formula_questions(rig.ctx, cp("Большой"), 0.9);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  // The explanation of the outer rule, its menu lines, then one line for the fruitless ПОЧЕМУ and
  // the two lines before the menu lines.
  // The window has scrolled up by two lines.
  EXPECT_EQ(rig.frame_row(last_menu, 2), window_row(2, "ПРОСТОГО ТИПА, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:"));
  EXPECT_EQ(rig.frame_row(last_menu, 6),
            window_row(6, "КОЭФФИЦИЕНТ ОПРЕДЕЛЕННОСТИ ИМПЛИКАЦИИ РАВЕН 1"));
  EXPECT_EQ(rig.frame_row(last_menu, 9), window_row(9, "Для просмотра причины этих вопросов,"));
  EXPECT_EQ(rig.frame_row(last_menu, 10), window_row(10, "или такой обработки введите:"));
  for (int row = 11; row <= 13; ++row)
    EXPECT_EQ(rig.frame_row(last_menu, row), window_row(row, "")) << row;
  EXPECT_EQ(rig.frame_row(last_menu, 14), window_row(14, "Для просмотра причины этих вопросов,"));
  EXPECT_EQ(rig.frame_row(last_menu, 15), window_row(15, "или такой обработки введите:"));
  EXPECT_TRUE(rig.store.adjustflag.empty());
}

TEST(FormulaMenu, AbandonedMenuComesBack) {
  FormulaRig rig;
  rig.keys(keys::kEsc + keys::kDown + keys::kDown + keys::kUp + keys::kUp + keys::kEnter);
  confirm_formula_questions(rig.ctx, cp("Большой"), 0.9);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  EXPECT_TRUE(rig.store.evidence.empty());
  EXPECT_TRUE(rig.store.adjustflag.empty());
}

}  // namespace
}  // namespace vur
