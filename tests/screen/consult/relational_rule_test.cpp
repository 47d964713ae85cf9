#include <gtest/gtest.h>

#include "screen/consult/consult_rig.h"
#include "screen/consult/consultation.h"

namespace vur {
namespace {

using test::cp;
using test::window_row;

void expect_rows(const test::ConsultRig& rig, std::size_t frame, int first_row,
                 const std::vector<std::string>& texts) {
  for (int i = 0; i < static_cast<int>(texts.size()); ++i)
    EXPECT_EQ(rig.frame_row(frame, first_row + i), window_row(first_row + i, texts[i]))
        << "row " << first_row + i;
}

TEST(RelationalRule, FormulaMenuWithWhyThenTheResult) {
  test::ConsultRig rig;
  rig.rule("f", "r", "Большой", "pos", "x > 3", "empty", "empty", 0.9);
  rig.hypotheses({"Большой"});
  rig.line("5");
  const std::size_t menu = rig.type("П");
  const std::size_t why = rig.keys("\r");
  const std::size_t menu_again = rig.type("Д");
  rig.type("Д");
  run_consultation(rig.ctx);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);

  // The offer follows the variable questions, the menu two lines below it.
  expect_rows(
      rig, menu, 2,
      {"Требуется задавать вопросы для оценки формулы", "", "Каково значение переменной:x", "5", "",
       "", "", "Для просмотра причины этих вопросов,", "или такой обработки введите:", "", "",
       "   ┌───────┐", "   │ДАЛЬШЕ │", "   │ПОЧЕМУ │"});
  // ПОЧЕМУ explains the relational rule itself, the innermost one.
  expect_rows(rig, why, 2,
              {"", "ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА",
               "С РЕЛЯЦИОННЫМ ВЫРАЖЕНИЕМ, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:", " Большой",
               "ПОСЫЛКА 1: x > 3", "ЭТА ПОСЫЛКА ИСПОЛЬЗУЕТСЯ  как Вы еe видите.",
               "КОЭФФИЦИЕНТ ОПРЕДЕЛЕННОСТИ ИМПЛИКАЦИИ РАВЕН 0.9", ""});
  // The two lines come again below the explanation, not on a cleared window.
  expect_rows(rig, menu_again, 8,
              {"КОЭФФИЦИЕНТ ОПРЕДЕЛЕННОСТИ ИМПЛИКАЦИИ РАВЕН 0.9", "", "",
               "Для просмотра причины этих вопросов,", "или такой обработки введите:", "", "",
               "   ┌───────┐"});

  EXPECT_EQ(rig.store.danswer.snapshot(), (std::vector<Danswer>{{cp("Большой"), 0.9}}));
  EXPECT_TRUE(rig.store.evidence.empty());
  EXPECT_EQ(rig.store.varvalue.snapshot(), (std::vector<VarValue>{{"x", 5.0}}));
  ASSERT_EQ(rig.store.infer_summary.size(), 1u);
  EXPECT_EQ(rig.store.infer_summary[0].rule.kind, "f");
  EXPECT_TRUE(rig.store.dbvur.empty());
  EXPECT_TRUE(rig.store.adjustflag.empty());
}

TEST(RelationalRule, ARelationThatCannotBeEvaluatedGivesNoValueAndNoMenu) {
  test::ConsultRig rig;
  rig.rule("f", "r", "Большой", "pos", "x > 3", "empty", "empty", 0.9);
  rig.hypotheses({"Большой"});
  rig.line("много");  // not a number: the relation has no value
  rig.keys("\r");     // the notice that no hypothesis got a value
  run_consultation(rig.ctx);
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  EXPECT_TRUE(rig.store.danswer.empty());
  EXPECT_TRUE(rig.store.infer_summary.empty());
  EXPECT_TRUE(rig.store.dbvur.empty());
}

}  // namespace
}  // namespace vur
