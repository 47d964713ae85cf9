// The checks of single facts and of nodes, on small rule sets written inline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/check_rule_set.h"
#include "platform/cp866.h"

namespace vur::cli {
namespace {

std::vector<std::string> findings(const std::string& text) {
  std::vector<std::string> lines;
  for (const Finding& f : check_rule_text(cp866::from_utf8(text)))
    lines.push_back(std::to_string(f.line) + ": " + cp866::to_utf8(f.text));
  return lines;
}

const std::string kNodes =
    "terminal_node(\"a\")\nterminal_node(\"b\")\nhypotesis_node(\"h\")\nhypotesis_node(\"g\")\n"
    "vur(\"s\",\"r\",\"g\",\"pos\",\"a\",\"empty\",\"empty\",1)\n";

// The findings that name a rule as a repeat; the variants below may show other findings of how
// rules combine (the same premises, an unnecessary condition), checked in check_evidence_test.
std::vector<std::string> repeats(const std::string& text) {
  std::vector<std::string> lines;
  for (const std::string& line : findings(text))
    if (line.find("повторяет") != std::string::npos) lines.push_back(line);
  return lines;
}

TEST(CheckRules, OnlyRulesEqualInAllEightFieldsAreRepeats) {
  const std::string rule = "vur(\"a\",\"r\",\"h\",\"pos\",\"a\",\"neg\",\"b\",0.5)\n";
  const std::vector<std::string> variants = {
      "vur(\"o\",\"r\",\"h\",\"pos\",\"a\",\"neg\",\"b\",0.5)\n",
      "vur(\"a\",\"n\",\"h\",\"pos\",\"a\",\"neg\",\"b\",0.5)\n",
      "vur(\"a\",\"r\",\"g\",\"pos\",\"a\",\"neg\",\"b\",0.5)\n",
      "vur(\"a\",\"r\",\"h\",\"neg\",\"a\",\"neg\",\"b\",0.5)\n",
      "vur(\"a\",\"r\",\"h\",\"pos\",\"b\",\"neg\",\"b\",0.5)\n",
      "vur(\"a\",\"r\",\"h\",\"pos\",\"a\",\"pos\",\"b\",0.5)\n",
      "vur(\"a\",\"r\",\"h\",\"pos\",\"a\",\"neg\",\"a\",0.5)\n",
      "vur(\"a\",\"r\",\"h\",\"pos\",\"a\",\"neg\",\"b\",0.50000000001)\n",
  };
  for (const std::string& variant : variants)
    EXPECT_EQ(repeats(kNodes + rule + variant), std::vector<std::string>{}) << variant;
  EXPECT_EQ(findings(kNodes + rule + variants[0] + rule + rule),
            (std::vector<std::string>{
                "8: правило повторяет правило строки 6: его значение учитывается дважды",
                "9: правило повторяет правило строки 6: его значение учитывается дважды"}));
}

TEST(CheckRules, NodesThatAreUsedOrAnsweredSomeOtherWayAreNotReported) {
  const std::string clean =
      // A terminal node that is itself a hypothesis is asked although no rule uses it.
      "terminal_node(\"q\")\nhypotesis_node(\"q\")\nterminal_node(\"t\")\n"
      // A hypothesis concluded by a relational rule only.
      "hypotesis_node(\"f\")\nvur(\"f\",\"r\",\"f\",\"pos\",\"x > 1\",\"empty\",\"empty\",1)\n"
      // A premise concluded by another rule, not asked.
      "hypotesis_node(\"h\")\nvur(\"s\",\"r\",\"h\",\"pos\",\"m\",\"empty\",\"empty\",1)\n"
      "vur(\"s\",\"r\",\"m\",\"pos\",\"t\",\"empty\",\"empty\",1)\n"
      // Blanks after a fact hide nothing.
      "terminal_node(\"u\")  \t\nvur(\"s\",\"r\",\"h\",\"pos\",\"u\",\"empty\",\"empty\",1)\n";
  EXPECT_EQ(findings(clean), std::vector<std::string>{});
  // Both premises of an AND rule the same unknown node: named once.
  EXPECT_EQ(
      findings("hypotesis_node(\"h\")\nvur(\"a\",\"r\",\"h\",\"pos\",\"z\",\"pos\",\"z\",1)\n"),
      std::vector<std::string>{"2: посылка \"z\" не выводится ни одним правилом и не "
                               "спрашивается: правило не даёт значения"});
  // A relational rule with a second premise or its sign is passed over: it concludes nothing.
  for (const std::string second : {"\"pos\",\"y\"", "\"empty\",\"y\"", "\"pos\",\"empty\""})
    EXPECT_EQ(findings("hypotesis_node(\"h\")\nvur(\"f\",\"r\",\"h\",\"pos\",\"x>1\"," + second +
                       ",1)\n"),
              (std::vector<std::string>{
                  "1: гипотеза \"h\" не выводится ни одним правилом и не спрашивается: она не "
                  "получит значения",
                  "2: правило никогда не даёт значения: у правила вида f вторая посылка и её знак "
                  "должны быть \"empty\""}))
        << second;
}

TEST(CheckRules, EveryRefusedLineIsReportedAndTheOthersStillCount) {
  // The facts around refused lines are read: the rule still uses the terminal node.
  EXPECT_EQ(findings("terminal_node(\"a\")\n\nhypotesis_node(\"h\")\nvur(\"s\")\n"
                     "vur(\"s\",\"r\",\"h\",\"pos\",\"a\",\"empty\",\"empty\",1)\nstackvalue(x)\n"),
            (std::vector<std::string>{"2: Ожидается имя вида факта (ошибка 1407)",
                                      "4: После поля 1 ожидается \",\" (ошибка 1409)",
                                      "6: Поле 1: ожидается число (ошибка 1402)"}));
}

}  // namespace
}  // namespace vur::cli

namespace vur::cli {
namespace {

TEST(CheckRules, FormulasThatCannotGiveTheValueMeantAreReported) {
  EXPECT_EQ(findings("hypotesis_node(\"h\")\n"
                     "vur(\"f\",\"r\",\"h\",\"pos\",\"x > 2x\",\"empty\",\"empty\",1)\n"
                     "define(\"d\",\"y / 0\")\n"
                     "vur(\"f\",\"r\",\"h\",\"pos\",\"d > 1\",\"empty\",\"empty\",1)\n"),
            (std::vector<std::string>{
                "2: в условии \"x > 2x\" число \"2\" слито с именем \"x\" (позиция 5): это два "
                "значения без знака между ними, и одно из них пропадает",
                "3: формула определения \"d\" не вычисляется: деление на ноль (позиция 3)"}));
}

// A UTF-8 file: each line with a character that has no CP866 form is refused on its own, and the
// lines around it are read.
TEST(CheckRules, EveryLineWithACharacterWithoutACp866FormIsReported) {
  const std::string utf8 =
      "terminal_node(\"кашель — сухой\")\n"
      "hypotesis_node(\"грипп\")\n"
      "vur(\"s\",\"д\",\"грипп\",\"pos\",\"жар\",\"empty\",\"empty\",0.8)\n"
      "terminal_node(\"жар «высокий»\")\n"
      "terminal_node(\"жар\")\n";
  std::vector<std::string> lines;
  for (const Finding& f : check_rule_bytes(utf8))
    lines.push_back(std::to_string(f.line) + ": " + cp866::to_utf8(f.text));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "1: Знак U+2014 в столбце 23 не имеет формы в кодировке CP866",
                       "4: Знак U+00AB в столбце 20 не имеет формы в кодировке CP866",
                   }));
}

}  // namespace
}  // namespace vur::cli
