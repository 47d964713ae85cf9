// One small rule file per kind of finding; each gives exactly the lines shown, whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/check_command.h"
#include "cli/check_rule_set.h"
#include "engine/kb/rul_file.h"
#include "support/screen.h"

namespace vur::cli {
namespace {

// Goes through rule_file_text first, as the loader does, and then through check_rule_text. The
// fixtures lie directly in cli/, and the name given to finding_line is the bare one that the
// expected lines begin with.
std::vector<std::string> report(const std::string& fixture) {
  std::vector<std::string> lines;
  for (const Finding& f : check_rule_text(rule_file_text(test::fixture_bytes("cli/" + fixture))))
    lines.push_back(finding_line(fixture, f));
  return lines;
}

// The unnamed namespace keeps this type apart from the one of the same name in the evidence tests,
// so the two may change independently.
struct FixtureCase {
  std::string fixture;
  std::vector<std::string> lines;
};

TEST(CheckFindings, EachFixtureGivesExactlyItsLines) {
  // Unread text is quoted up to 40 characters and then cut with "...". The count is of characters
  // in the file, not of those shown: a quotation mark or a CR counts as one, although the message
  // writes it with a backslash. In cr_only.rul the 40 are a CR, the 23 of the hypothesis line,
  // another CR and the first 15 of the rule.
  const std::vector<FixtureCase> cases = {
      {"refused_lines.rul",
       {"refused_lines.rul:2: ошибка: Неизвестный вид факта: \"bogus\" (ошибка 1407)",
        "refused_lines.rul:4: ошибка: Поле 1: ожидается строка в двойных кавычках (ошибка 1403)",
        "refused_lines.rul:6: ошибка: После поля 7 ожидается \",\" (ошибка 1409)"}},
      {"bad_rule_fields.rul",
       {"bad_rule_fields.rul:4: ошибка: правило никогда не даёт значения: вид \"z\" неизвестен "
        "(бывают s, a, o, f)",
        "bad_rule_fields.rul:5: ошибка: правило никогда не даёт значения: признак обратимости "
        "\"y\" неизвестен (бывают д, r, н, n)",
        "bad_rule_fields.rul:6: ошибка: правило никогда не даёт значения: знак второй посылки "
        "\"empty\" неизвестен (бывают pos, neg)",
        "bad_rule_fields.rul:7: ошибка: правило никогда не даёт значения: у правила вида f "
        "вторая посылка и её знак должны быть \"empty\""}},
      {"bad_formulas.rul",
       {"bad_formulas.rul:4: ошибка: условие \"t >= (38\" не вычисляется: правая часть: скобка "
        "\"(\" не закрыта (позиция 6)",
        "bad_formulas.rul:5: ошибка: условие \"t 38\" не вычисляется: нет знака сравнения "
        "(позиция 5)",
        "bad_formulas.rul:6: предупреждение: в условии \"t <> 38\" знак сравнения \"<>\" никогда "
        "не выполняется",
        "bad_formulas.rul:8: ошибка: формула определения \"сумма\" не вычисляется: знаку \"+\" "
        "не хватает операнда (позиция 2)"}},
      {"certainty_range.rul",
       {"certainty_range.rul:4: предупреждение: коэффициент определенности правила 1.5 вне [0, 1]",
        "certainty_range.rul:5: предупреждение: коэффициент определенности правила -0.25 вне "
        "[0, 1]"}},
      {"hypothesis_without_rules.rul",
       {"hypothesis_without_rules.rul:4: предупреждение: гипотеза \"ангина\" не выводится ни "
        "одним правилом и не спрашивается: она не получит значения"}},
      {"premise_without_rules.rul",
       {"premise_without_rules.rul:4: предупреждение: посылка \"жар\" не выводится ни одним "
        "правилом и не спрашивается: правило не даёт значения"}},
      {"unused_terminal.rul",
       {"unused_terminal.rul:4: предупреждение: факт \"насморк\" не используется ни одним "
        "правилом"}},
      {"cycle.rul",
       {"cycle.rul:3: предупреждение: правила образуют цикл: \"кашель\" -> \"простуда\" -> "
        "\"грипп\" -> \"кашель\""}},
      // Line 4 differs from line 3 in its certainty only: not a repeat, but the same premises.
      {"duplicate_rule.rul",
       {"duplicate_rule.rul:4: предупреждение: правило выводит \"грипп\" из тех же посылок, что "
        "и правило строки 3: их значения сочетаются, одно свидетельство учитывается дважды",
        "duplicate_rule.rul:5: предупреждение: правило повторяет правило строки 3: его значение "
        "учитывается дважды"}},
      {"look_alike.rul",
       {"look_alike.rul:4: предупреждение: узел \"кашeль\" отличается от узла \"кашель\" строки "
        "1 только латинскими буквами вместо русских",
        "look_alike.rul:6: предупреждение: узел \" Грипп\" отличается от узла \"грипп\" строки 2 "
        "только пробелами по краям и регистром букв"}},
      // The second fact is lost, and with it the rule that used the terminal node.
      {"two_facts_on_a_line.rul",
       {"two_facts_on_a_line.rul:1: предупреждение: факт \"кашель\" не используется ни одним "
        "правилом",
        "two_facts_on_a_line.rul:2: предупреждение: текст после факта не читается: "
        "\"vur(\\\"s\\\",\\\"д\\\",\\\"грипп\\\",\\\"pos\\\",\\\"кашель\\\",\\\"empt\"...",
        "two_facts_on_a_line.rul:2: предупреждение: гипотеза \"грипп\" не выводится ни одним "
        "правилом и не спрашивается: она не получит значения"}},
      {"cr_only.rul",
       {"cr_only.rul:1: предупреждение: текст после факта не читается: "
        "\"\\rhypotesis_node(\\\"грипп\\\")\\rvur(\\\"s\\\",\\\"д\\\",\\\"гр\"... (строки "
        "разделены "
        "одним CR?)",
        "cr_only.rul:1: предупреждение: факт \"кашель\" не используется ни одним правилом"}},
      // Each rung uses the next one twice: the bottom is evaluated 2^14 times.
      {"ladder.rul",
       {"ladder.rul:15: предупреждение: узел \"ступень14\" вычисляется за консультацию 16384 раз "
        "(узел вычисляется заново при каждом использовании)"}},
  };
  // The report must match line for line, in the order given. The fixture name is printed on
  // failure, since the loop goes on to the next one.
  for (const auto& c : cases) EXPECT_EQ(report(c.fixture), c.lines) << c.fixture;
}

// The examples are clean but for the one thing worth knowing about triage.rul: its hypothesis
// "нужен врач" uses the hypothesis "грипп", which is then evaluated twice.
TEST(CheckFindings, ExampleRuleSetsAreClean) {
  // Runs the whole command and not only the checker, so the line of totals and the exit status are
  // held to as well. A change to an example that brings in a new finding fails here.
  for (const char* name : {"car.rul", "loan.rul", "triage.rul"}) {
    // The command prints the path just as it was given, so the same string serves as the argument
    // and as the start of the expected finding.
    const std::string path = std::string(VUR_SOURCE_DATA_DIR) + "/examples/" + name;
    std::ostringstream out, err;
    // triage.rul has a warning and still gives kCheckClean: warnings alone do not change the
    // status, errors do.
    EXPECT_EQ(run_check(std::vector<std::string>{path}, out, err), kCheckClean) << out.str();
    // The name is compared as a std::string because == on two char pointers would compare
    // addresses.
    if (std::string(name) == "triage.rul")
      EXPECT_EQ(out.str(), path +
                               ":10: предупреждение: гипотеза \"грипп\" строки 1 служит посылкой "
                               "этого правила: она вычисляется дважды, как гипотеза и как посылка\n"
                               "Проверено файлов: 1, ошибок: 0, предупреждений: 1\n");
    else
      EXPECT_EQ(out.str(), "Проверено файлов: 1, ошибок: 0, предупреждений: 0\n");
  }
}

// A rule file saved by a modern editor in UTF-8 is read as the loader reads it.
TEST(CheckFindings, ReadsUtf8FilesAsTheLoaderDoes) {
  // The reversibility "д" gives the test its edge. It takes two bytes in UTF-8 and one in CP866,
  // so without conversion it would be an unknown sign and the rule would be reported. The node
  // names alone would not show this, as their bytes would still match one another.
  const std::string utf8 =
      "terminal_node(\"кашель\")\n"
      "hypotesis_node(\"грипп\")\n"
      "vur(\"s\",\"д\",\"грипп\",\"pos\",\"кашель\",\"empty\",\"empty\",0.8)\n";
  // The three lines form a complete rule set: the fact is used and the hypothesis is concluded. A
  // finding could therefore come only from the way the text was read.
  EXPECT_TRUE(check_rule_text(rule_file_text(utf8)).empty());
}

}  // namespace
}  // namespace vur::cli
