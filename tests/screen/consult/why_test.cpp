/*
 * Checks the text show_why writes for a rule: the kind picks the heading and how many premises are
 * shown, and the polarity word picks how a premise is said to be used. Well-formed rules are each
 * drawn on a fresh window and compared row by row from the top. Malformed ones show how far the
 * text gets before the call gives up.
 */
#include "screen/consult/why.h"

#include <gtest/gtest.h>

#include "support/screen.h"

namespace vur {
namespace {

using test::pad;

// One plain window over the whole screen, so a row of the screen is a row of the explanation.
struct WhyRig : test::Rig {
  // The text left on row 0 shows whether show_why cleared the window: a known kind must replace it
  // with an empty line.
  WhyRig() {
    console.make_window(WindowSpec{1, 0x07, 0, "", 0, 0, 25, 80});
    console.write("left over from the question");
  }
  std::vector<std::string> rows(int count) {
    std::vector<std::string> out;
    for (int r = 0; r < count; ++r) out.push_back(row(r));
    return out;
  }
};

std::vector<std::string> padded(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(pad(l));
  return out;
}

// The leading blank of the conclusion must survive: together with the one show_why puts before it,
// the expected row begins with two.
Rule rule(const std::string& kind, const std::string& p1, const std::string& p2, double cf) {
  // The reversibility "н" is never shown.
  return Rule{kind, test::cp("н"), test::cp(" Вывод "), p1, test::cp("Жар"), p2, test::cp("Кашель"),
              cf};
}

TEST(ShowWhy, EachFormAsWritten) {
  struct Case {
    Rule rule;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {rule("a", "pos", "neg", 0.8),
       {"", "ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА:", "AND ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:", "  Вывод ",
        "ПОСЫЛКА 1: Жар", "ЭТА ПОСЫЛКА ИСПОЛЬЗУЕТСЯ  как Вы еe видите.", "ПОСЫЛКА 2: Кашель",
        "ЭТА ПОСЫЛКА ИСПОЛЬЗУЕТСЯ  с отрицанием.",
        "КОЭФФИЦИЕНТ ОПРЕДЕЛЕННОСТИ ИМПЛИКАЦИИ РАВЕН 0.8", ""}},
      {rule("o", "neg", "pos", 1.0),
       {"", "ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА:", "OR ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:", "  Вывод ",
        "ПОСЫЛКА 1: Жар", "ЭТА ПОСЫЛКА ИСПОЛЬЗУЕТСЯ  с отрицанием.", "ПОСЫЛКА 2: Кашель",
        "ЭТА ПОСЫЛКА ИСПОЛЬЗУЕТСЯ  как Вы еe видите.",
        "КОЭФФИЦИЕНТ ОПРЕДЕЛЕННОСТИ ИМПЛИКАЦИИ РАВЕН 1", ""}},
      // Only premise 1 of a simple rule is shown; its second premise would show "Кашель".
      {rule("s", "pos", "pos", 0.75),
       {"", "ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА", "ПРОСТОГО ТИПА, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:",
        "  Вывод ", "ПОСЫЛКА 1: Жар", "ЭТА ПОСЫЛКА ИСПОЛЬЗУЕТСЯ  как Вы еe видите.",
        "КОЭФФИЦИЕНТ ОПРЕДЕЛЕННОСТИ ИМПЛИКАЦИИ РАВЕН 0.75", ""}},
      {rule("f", "neg", "empty", 0.5),
       {"", "ПЫТАЮСЬ ИСПОЛЬЗОВАТЬ ПРАВИЛО ВЫВОДА",
        "С РЕЛЯЦИОННЫМ ВЫРАЖЕНИЕМ, ДЛЯ ПОДДЕРЖКИ ЗАКЛЮЧЕНИЯ:", "  Вывод ", "ПОСЫЛКА 1: Жар",
        "ЭТА ПОСЫЛКА ИСПОЛЬЗУЕТСЯ  с отрицанием.",
        "КОЭФФИЦИЕНТ ОПРЕДЕЛЕННОСТИ ИМПЛИКАЦИИ РАВЕН 0.5", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule.kind);
    WhyRig rig;
    ASSERT_TRUE(show_why(rig.console, c.rule));
    EXPECT_EQ(rig.rows(static_cast<int>(c.lines.size())), padded(c.lines));
  }
}

TEST(ShowWhy, TheSecondLetterOfTheStatedUseIsLatin) {
  const std::string text = *premise_use_text("pos");
  // Cyrillic letters are bytes from 0x80 up in CP866, so the search for 'e' can stop only at the
  // Latin one.
  const auto at = text.find('e');
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(static_cast<unsigned char>(text[at - 1]), 0xA5);  // Cyrillic е in CP866
  EXPECT_EQ(text, test::cp(" как Вы е") + "e" + test::cp(" видите."));
}

TEST(ShowWhy, MalformedRecordsFail) {
  WhyRig rig;
  EXPECT_FALSE(show_why(rig.console, rule("x", "pos", "pos", 0.5)));
  EXPECT_EQ(rig.row(0), pad("left over from the question"));  // an unknown kind writes nothing
  EXPECT_FALSE(show_why(rig.console, rule("s", "empty", "pos", 0.5)));
  // The window is cleared again for this rule, so its rows count from 0 and the second premise
  // lands on row 6. The bad polarity is noticed only after that line is out.
  EXPECT_FALSE(show_why(rig.console, rule("a", "pos", "empty", 0.5)));
  EXPECT_EQ(rig.row(6), pad("ПОСЫЛКА 2: Кашель"));  // what came before the failure stays
  EXPECT_EQ(rig.row(7), pad(""));
  // A simple rule has no connective word, and "empty" has no wording as a premise's use, so both
  // give no value.
  EXPECT_FALSE(rule_connective("s"));
  EXPECT_FALSE(premise_use_text("empty"));
}

}  // namespace
}  // namespace vur
