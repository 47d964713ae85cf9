// Hover, definition and completion on the cases the scripted session does not reach.
#include <gtest/gtest.h>

#include <string>

#include "lsp/completion.h"
#include "lsp/hover.h"
#include "lsp/navigation.h"

namespace vur::lsp {
namespace {

using nlohmann::json;

// Definition puts this address into the locations it returns; the document itself is built in
// memory.
const std::string kUri = "file:///f.rul";

// Built at the first call and shared by the tests as a constant. Positions in the tests count
// lines from 0, the hover texts count them from 1.
const Document& formulas() {
  static const Document doc(
      "define(\"имт\",\"вес/(рост*рост)\")\n"
      "vur(\"f\",\"д\",\"ожирение\",\"pos\",\"имт > 30\",\"empty\",\"empty\",0.9)\n"
      "vur(\"s\",\"д\",\"диета\",\"pos\",\"ожирение\",\"empty\",\"empty\",0.8)\n"
      "vur(\"s\",\"д\",\"диета\",\"pos\",\"сирота\",\"empty\",\"empty\",0.8)\n"
      "hypotesis_node(\"диета\")\n"
      "vur(\"s\",\"д\",\"диета\",\"pos\",\"ожирение\",\"empty\",\"empty\",1.0e400)\n");
  return doc;
}

TEST(Hover, TellsDerivedNodesNodesWithoutValueAndDefinitions) {
  const std::string derived = hover(formulas(), {2, 32})["contents"]["value"];
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
  EXPECT_EQ(derived.rfind("\"ожирение\": промежуточный узел", 0), 0u) << derived;
  EXPECT_NE(derived.find("строка 2: ЕСЛИ имт > 30 ТО ожирение (0.9)"), std::string::npos);
  // The count is 1 although the sixth line has the same premise, since a refused line adds no
  // rule.
  EXPECT_NE(derived.find("Посылка правил (1):\n  строка 3:"), std::string::npos) << derived;
  // The sixth line is refused by the loader (a number beyond a double): it counts nowhere.
  EXPECT_EQ(derived.find("строка 6"), std::string::npos) << derived;

  const std::string orphan = hover(formulas(), {3, 32})["contents"]["value"];
  EXPECT_NE(orphan.find("узел без значения"), std::string::npos) << orphan;

  // Column 33 is just after имт, which fills 30 to 32, and still belongs to the name.
  const std::string name = hover(formulas(), {1, 33})["contents"]["value"];
  EXPECT_EQ(name, "\"имт\" = вес/(рост*рост) (определение, строка 1)\n");
  // No define line gives вес a formula, so its value has to come from the user.
  const std::string asked = hover(formulas(), {0, 16})["contents"]["value"];
  EXPECT_EQ(asked, "\"вес\": переменная, её значение спрашивают\n");

  EXPECT_TRUE(hover(formulas(), {1, 5}).is_null());  // the kind of the rule
  EXPECT_TRUE(hover(formulas(), {9, 0}).is_null());
}

TEST(Definition, OfANameIsItsDefineLineOfAHypothesisItsRules) {
  // The range covers only the name inside the quotes of the define line, 8 to 11, not the whole
  // line.
  EXPECT_EQ(definition(formulas(), kUri, {1, 31}),
            json::array({{{"uri", kUri},
                          {"range",
                           {{"start", {{"line", 0}, {"character", 8}}},
                            {"end", {{"line", 0}, {"character", 11}}}}}}}));
  // The cursor is on the declaration of the hypothesis itself, yet the answer is the rules that
  // conclude it. Three lines do, but the last is refused, which leaves two.
  const json rules = definition(formulas(), kUri, {4, 17});
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0]["range"]["start"]["line"], 2);
  EXPECT_EQ(rules[1]["range"]["start"]["line"], 3);
  EXPECT_TRUE(definition(formulas(), kUri, {3, 32}).is_null());  // no rule, no declaration
}

TEST(Completion, InAFormulaAwayFromANameInsertsAtThePosition) {
  const json list = completion(formulas(), {1, 34});  // after the blank before ">"
  // The three are имт, вес and рост; рост stands twice in the formula and is offered once.
  ASSERT_EQ(list["items"].size(), 3u);
  EXPECT_EQ(list["items"][0]["label"], "имт");
  // Start and end are equal, so accepting an item inserts it and replaces nothing.
  EXPECT_EQ(list["items"][0]["textEdit"]["range"]["start"], (json{{"line", 1}, {"character", 34}}));
  EXPECT_EQ(list["items"][0]["textEdit"]["range"]["end"], (json{{"line", 1}, {"character", 34}}));
  EXPECT_TRUE(completion(formulas(), {1, 1})["items"].empty());
}

TEST(Completion, ManyNodesGiveTheOnesHoldingWhatWasTyped) {
  std::string text;
  // The 111 matches expected below need the numbers to reach 1299 and to stay below 12000, so they
  // hold while kMaxCompletions is between 800 and 11500.
  for (std::size_t i = 0; i < kMaxCompletions + 500; ++i)
    text += "terminal_node(\"Узел " + std::to_string(i) + "\")\n";
  // The string is left open, and its small first letter differs from the capital in the nodes.
  // What was typed begins at column 23 and ends at 30, where completion is asked for.
  text += "vur(\"s\",\"д\",\"x\",\"pos\",\"узел 12";
  const Document doc(text);
  const long line = static_cast<long>(kMaxCompletions + 500);
  const json list = completion(doc, {line, 30});
  // In the protocol this flag makes the editor ask again as typing goes on, instead of filtering
  // the list it has.
  EXPECT_TRUE(list["isIncomplete"]);
  // "Узел 12", "Узел 120".."Узел 129", "Узел 1200".."Узел 1299", whatever the case; the line
  // being typed is no fact yet.
  EXPECT_EQ(list["items"].size(), 1u + 10u + 100u);
  // The search leaves out the first letter, whose case differs from the typed one. That letter
  // takes two bytes in UTF-8, hence position 2.
  for (const json& item : list["items"])
    EXPECT_EQ(item["label"].get<std::string>().find("зел 12"), 2u) << item["label"];
}

}  // namespace
}  // namespace vur::lsp
