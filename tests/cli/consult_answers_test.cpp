/*
 * Checks how lines of the form KEY = VALUE become answers for a consultation. An AnswersFile is
 * built from text and a rule set: a key is matched first against the terminal nodes by exact text,
 * then, lower-cased, against the variables of the formulas. take_node and take_variable hand an
 * answer out and mark it used, while node_answer and variable only look; unused and
 * for_each_unused report what was not taken. Faults arrive as AnswersFileError with a line number.
 * The last tests cover the two inputs prepared beforehand, the set of formula variables and the
 * converted relations.
 */
#include "cli/consult_answers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cli/formula_variables.h"
#include "platform/cp866.h"
#include "support/files.h"

namespace vur::cli {
namespace {

using test::cp;

// Terminal nodes, and a relational rule whose expression uses the variables given.
FactStore nodes(const std::vector<std::string>& terminals, const std::string& expression = "") {
  // Texts go through cp, so the stored nodes have the same encoding as the answers text they are
  // matched with. With no expression the rule set has no formula variables, and a key that is not
  // a node is then refused unless unknown keys are kept.
  FactStore store;
  for (const auto& t : terminals) store.terminal_node.add_last(TerminalNode{cp(t)});
  if (!expression.empty())
    store.vur.add_last(Rule{"f", "д", "h", "pos", cp(expression), "empty", "empty", 0.5});
  return store;
}

TEST(AnswersFile, ReadsNodesAndVariables) {
  FactStore store = nodes({"Жар", "a = b", "x"}, "цена * 2 > VES");
  // Blank and comment lines give no answer, blanks around key and value are dropped, and \r\n and
  // \n may be mixed. "Цена = 12.5e1" is stored under "цена" as 125. A key may itself hold "=": "a
  // = b = НЕТ" gives the node "a = b" the answer no.
  AnswersFile file(cp("# comment line\r\n"
                      "\r\n"
                      "  Жар =  Да \r\n"
                      "\t# an indented comment\n"
                      "a = b = НЕТ\n"  // split at the last "="
                      "x = -0.25\n"
                      "Цена = 12.5e1\n"
                      "  ves=  -4\n"),
                   store);
  EXPECT_EQ(file.take_node(cp("Жар")), NodeAnswer{Answer::yes});
  EXPECT_EQ(file.take_node(cp("a = b")), NodeAnswer{Answer::no});
  EXPECT_EQ(file.take_node(cp("x")), (NodeAnswer{Answer::certainty, -0.25}));
  // Variables are asked lower-cased; a node key is no variable.
  EXPECT_EQ(file.take_variable(cp("цена")), 125.0);
  EXPECT_EQ(file.take_variable(cp("ves")), -4.0);
  EXPECT_EQ(file.take_variable(cp("x")), std::nullopt);
  EXPECT_EQ(file.take_node(cp("жар")), std::nullopt);  // node texts compare exactly
  // Each of the five answers has been taken by now. The two lookups that found nothing leave no
  // trace here.
  EXPECT_TRUE(file.unused().empty());
}

TEST(AnswersFile, YesAndNoInAnyLetterCase) {
  for (const char* word : {"да", "ДА", "дА", "yes", "YES", "Yes"})
    EXPECT_EQ(yes_no_word(cp(word)), Answer::yes) << word;
  for (const char* word : {"нет", "НЕТ", "Нет", "no", "NO"})
    EXPECT_EQ(yes_no_word(cp(word)), Answer::no) << word;
  // The whole word must match: a first letter, a longer word or two words together give nothing.
  // "1" is no word either; numbers are read as certainties elsewhere.
  for (const char* word : {"", "д", "y", "n", "даа", "да нет", "1"})
    EXPECT_EQ(yes_no_word(cp(word)), std::nullopt) << word;
}

TEST(AnswersFile, EveryErrorNamesItsLine) {
  struct Case {
    const char* text;
    long line;
    const char* says;
  };
  // The store below has the node "Жар" and the variables x and price. A node takes yes, no or a
  // number in [-1, 1], a variable just a number: a decimal comma, a leading plus and 1e999, which
  // is beyond a double, are no numbers. Variable keys fold case, so Price and PRICE collide, while
  // "жар" is not the node "Жар" and is looked for among the variables, where it is missing.
  const Case cases[] = {
      {"Жар = да\nбез знака равенства\n", 2, "КЛЮЧ = ЗНАЧЕНИЕ"},
      {"= да\n", 1, "пустой ключ"},
      {"  \t = 1\n", 1, "пустой ключ"},
      {"Жар = может быть\n", 1, "должен быть да, нет или коэффициентом"},
      {"Жар =\n", 1, "должен быть да, нет или коэффициентом"},
      {"Жар = 0,5\n", 1, "должен быть да, нет или коэффициентом"},
      {"#\nЖар = 1.5\n", 2, "не входит в интервал"},
      {"Жар = -1.0001\n", 1, "не входит в интервал"},
      {"x = да\n", 1, "должно быть числом"},
      {"x = 1e999\n", 1, "должно быть числом"},
      {"x = +4\n", 1, "должно быть числом"},
      {"Жар = да\n\nЖар = нет\n", 3, "уже был в строке 1"},
      {"Price = 1\nPRICE = 2\n", 2, "уже был в строке 1"},
      // Neither a terminal node nor a variable of a formula: refused before anything is asked.
      {"Жар = да\nжар = да\n", 2,
       "«жар» не узел-факт этого набора правил и не переменная его формул"},
      {"y = 1\n", 1, "«y» не узел-факт этого набора правил и не переменная его формул"},
      // Line ends of any kind count lines alike.
      {"Жар = да\r\rЖар = нет\r", 3, "уже был в строке 1"},
      {"Жар = да\r\n\r\nЖар = нет\r\n", 3, "уже был в строке 1"},
      // The first faulty line is named, whatever its fault, and nothing after it is read.
      {"Жар = может быть\nбез знака равенства\n", 1, "должен быть да, нет или коэффициентом"},
      {"Жар = да\n= да\nЖар = нет\n", 2, "пустой ключ"},
      {"x = 1\nбез знака равенства\ny = 1\n", 2, "КЛЮЧ = ЗНАЧЕНИЕ"},
  };
  const FactStore store = nodes({"Жар"}, "x + price > 0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      AnswersFile file(cp(c.text), store);
      // Reached when the constructor accepts the text; without it a case that raises no error
      // would pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const AnswersFileError& error) {
      EXPECT_EQ(error.line(), c.line);
      // The input is CP866 but the message is searched for the literal as written in this source,
      // so messages must come in the source's encoding, quoted keys included.
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
}

TEST(AnswersFile, BoundsAndTheSameKeyAsNodeAndVariableAreAccepted) {
  // The variable t is the lower-cased form of the node T. Matching nodes first and exactly keeps
  // them apart: "T = 1" answers the node, "t = 7" the variable, and neither counts as a repetition
  // of the other. Both ends of the interval, 1 and -1, are allowed.
  const FactStore store = nodes({"T", "U"}, "t > 1");
  AnswersFile file(cp("T = 1\nU = -1.0\nt = 7\n"), store);  // "t" is no node: a variable
  EXPECT_EQ(file.take_node("T"), (NodeAnswer{Answer::certainty, 1.0}));
  EXPECT_EQ(file.take_node("U"), (NodeAnswer{Answer::certainty, -1.0}));
  // T and U were taken above, which leaves the variable with the line it stood on.
  const auto unused = file.unused();
  ASSERT_EQ(unused.size(), 1u);
  EXPECT_EQ(unused[0].key, "t");
  EXPECT_EQ(unused[0].line, 3);
}

TEST(AnswersFile, QuotedKeysCarryTheirBlanksAndOldMacLineEndsSplitLines) {
  const FactStore store = nodes({"  текст ", "#хеш", "x"}, "доля > 1");
  // Quotes keep the blanks that trimming would remove and stop a leading "#" from making the line
  // a comment. A quoted key that needs no quotes, "x", names the same node as without them. The
  // last line has no line end and still counts.
  AnswersFile file(cp("\"  текст \" = да\r\"#хеш\" = нет\r# a comment\rдоля = 2\r\"x\" = 0.5"),
                   store);
  EXPECT_EQ(file.take_node(cp("  текст ")), NodeAnswer{Answer::yes});
  EXPECT_EQ(file.take_node(cp("#хеш")), NodeAnswer{Answer::no});
  EXPECT_EQ(file.take_variable(cp("доля")), 2.0);
  EXPECT_EQ(file.take_node("x"), (NodeAnswer{Answer::certainty, 0.5}));
  EXPECT_TRUE(file.unused().empty());
}

TEST(AnswersFile, AnAnswerFromTheCommandLineTakesThePlaceOfTheFilesOne) {
  const FactStore store = nodes({"T"}, "x > 1");
  AnswersFile file(cp("T = да\nx = 1\n"), store);
  // add_answer reads its text by the rules of a file line, so blanks are trimmed and a comment is
  // accepted without adding anything. A key already answered is replaced here, where a second line
  // in the file would be an error.
  file.add_answer("T=no", store);
  file.add_answer(" x = 5 ", store);
  file.add_answer("# nothing", store);
  EXPECT_EQ(file.take_node("T"), NodeAnswer{Answer::no});
  EXPECT_EQ(file.take_variable("x"), 5.0);
  // One text without "=", one certainty out of range and one unknown key.
  for (const char* wrong : {"T", "T = 2", "y = 1"}) {
    try {
      file.add_answer(wrong, store);
      ADD_FAILURE() << wrong;
    } catch (const AnswersFileError& error) {
      // An answer from the command line stands on no line of the file, which 0 expresses.
      EXPECT_EQ(error.line(), 0) << wrong;
    }
  }
  // T was taken above and is still found: taking marks an answer as used but does not remove it.
  EXPECT_EQ(file.node_answer("T"), NodeAnswer{Answer::no});  // a refused answer changes nothing
}

TEST(AnswersFile, UnusedAnswersAreVisitedInFileOrderWithoutCopies) {
  const FactStore store = nodes({"T", "U", "V"}, "x > 1");
  AnswersFile file(cp("T = да\nX = 2\nU = 0.5\nV = нет\n"), store);
  // The replacement keeps U's third place in the order, but its line changes from 3 to 0.
  file.add_answer("U = -0.5", store);  // in U's place, from the command line
  EXPECT_EQ(file.take_node("T"), NodeAnswer{Answer::yes});
  std::vector<std::pair<std::string, long>> visited;
  // The key arrives as a view, so it is turned into a string before being kept beyond the
  // callback.
  file.for_each_unused(
      [&](std::string_view key, long line) { visited.emplace_back(std::string(key), line); });
  // T is missing because it was taken. X appears as "x", the lower-cased form under which
  // variables are stored.
  const std::vector<std::pair<std::string, long>> expected = {{"x", 2}, {"U", 0}, {"V", 4}};
  EXPECT_EQ(visited, expected);
  const auto unused = file.unused();
  ASSERT_EQ(unused.size(), 3u);
  EXPECT_EQ(unused[1].answer, (NodeAnswer{Answer::certainty, -0.5}));
  EXPECT_EQ(unused[0].value, 2.0);
  // The flag tells which member to read: answer for a node, value for a variable.
  EXPECT_FALSE(unused[0].node);
}

TEST(AnswersFile, AnAnswerTakenByNodeIdIsTheOneOfItsText) {
  const FactStore store = nodes({"T", "U", "V", "W", "Z", "X", "Y"}, "x > 1");
  // Ids belong to the index that gave them, so take_node receives id, text and index together and
  // can tell whether the id fits its own rule set.
  const RuleIndex& index = store.rule_index();
  const auto id = [&](std::string_view text) { return index.find(text); };
  AnswersFile file(cp("T = да\nx = 2\nU = 0.5\nV = нет\nX = 0.25\nY = да\n"), store);
  file.add_answer("U = -0.5", store);  // in U's place
  file.add_answer("W = yes", store);   // none in the file
  file.add_answer("X = no", store);    // a certainty's place taken by a no
  file.add_answer("Y = 0.75", store);  // and a yes's by a certainty
  struct Case {
    const char* node;
    std::optional<NodeAnswer> answer;
  };
  // Replacing must change the kind of answer as well as the number: X goes from 0.25 to no, Y from
  // yes to 0.75. Z is a node without an answer and must give nothing rather than a default.
  const Case cases[] = {{"T", NodeAnswer{Answer::yes}},
                        {"U", NodeAnswer{Answer::certainty, -0.5}},
                        {"V", NodeAnswer{Answer::no}},
                        {"W", NodeAnswer{Answer::yes}},
                        {"X", NodeAnswer{Answer::no}},
                        {"Y", NodeAnswer{Answer::certainty, 0.75}},
                        {"Z", std::nullopt}};
  for (const Case& c : cases)
    EXPECT_EQ(file.take_node(id(c.node), c.node, index), c.answer) << c.node;
  // Taking by id has to mark answers used just as taking by text does, so only the variable is
  // left.
  std::vector<std::string> unused;
  file.for_each_unused([&](std::string_view key, long) { unused.emplace_back(key); });
  EXPECT_EQ(unused, std::vector<std::string>{"x"});

  // Against the index of another rule set, whose ids mean other nodes, the text decides.
  const FactStore other = nodes({"Z", "W", "V", "U", "T"});
  AnswersFile again(cp("T = да\nU = нет\n"), store);
  EXPECT_EQ(again.take_node(other.rule_index().find("T"), "T", other.rule_index()),
            NodeAnswer{Answer::yes});
  // An answer matched against another rule set leaves every answer to its text.
  again.add_answer("V = yes", other);
  EXPECT_EQ(again.take_node(id("U"), "U", index), NodeAnswer{Answer::no});
  EXPECT_EQ(again.take_node(id("V"), "V", index), NodeAnswer{Answer::yes});
}

// Large enough that its lines are matched in many batches, on several threads where there are.
TEST(AnswersFile, ALargeFileIsMatchedLineForLineAndItsFirstFaultyLineNamed) {
  constexpr int kLines = 20000;
  std::vector<std::string> terminals;
  for (int i = 0; i < kLines; ++i) terminals.push_back("n" + std::to_string(i));
  const FactStore store = nodes(terminals, "a + b > 1");
  // Line i (from 1) answers node n(i-1); a fault replaces its line.
  const auto text_with = [&](const std::vector<std::pair<int, std::string>>& faults) {
    std::string text;
    for (int line = 1; line <= kLines; ++line) {
      const auto fault = std::find_if(faults.begin(), faults.end(),
                                      [&](const auto& f) { return f.first == line; });
      if (fault != faults.end()) {
        text += fault->second + "\n";
      } else {
        const int i = line - 1;
        text += "n" + std::to_string(i) +
                (i % 3 == 0   ? " = да\n"
                 : i % 3 == 1 ? " = нет\n"
                              : " = 0.5\n");
      }
    }
    return cp(text);
  };
  const auto matched = [&](const std::string& text) {
    return AnswersFile(AnswerLines(text), store, formula_variables(store));
  };

  AnswersFile file = matched(text_with({{9000, "A = 4"}, {12000, "b = -1"}}));
  const RuleIndex& index = store.rule_index();
  for (int i = 0; i < kLines; ++i) {
    if (i == 8999 || i == 11999) continue;
    const std::string node = "n" + std::to_string(i);
    const NodeAnswer expected = i % 3 == 0   ? NodeAnswer{Answer::yes}
                                : i % 3 == 1 ? NodeAnswer{Answer::no}
                                             : NodeAnswer{Answer::certainty, 0.5};
    // ASSERT stops at the first mismatch instead of reporting up to 20000 of them.
    ASSERT_EQ(file.take_node(index.find(node), node, index), expected) << node;
  }
  EXPECT_EQ(file.take_node(index.find("n8999"), "n8999", index), std::nullopt);
  EXPECT_EQ(file.take_variable("a"), 4.0);
  EXPECT_EQ(file.take_variable("b"), -1.0);
  EXPECT_TRUE(file.unused().empty());

  struct Case {
    std::vector<std::pair<int, std::string>> faults;
    long line;
    const char* says;
  };
  // A bad value shows in its own line, a repeated key only by comparison with other lines.
  // Whichever kind it is, the fault on the lowest line must win, even if lines are matched out of
  // order.
  const Case cases[] = {
      // In batches far apart, either fault first.
      {{{3000, "n9 = да"}, {15000, "n14999 = может быть"}}, 3000, "уже был в строке 10"},
      {{{3000, "n2999 = может быть"}, {15000, "n9 = да"}}, 3000, "должен быть да, нет"},
      // Next to each other in one batch, either first.
      {{{5001, "n5000 = 2"}, {5002, "n9 = да"}}, 5001, "не входит в интервал"},
      {{{5001, "n9 = да"}, {5002, "n5001 = 2"}}, 5001, "уже был в строке 10"},
      // A key given twice where the second is in a later batch than the first.
      {{{19999, "n1 = да"}}, 19999, "уже был в строке 2"},
      // A line that cannot be cut ends the reading: nothing after it counts.
      {{{3000, "без знака равенства"}, {15000, "n9 = да"}}, 3000, "КЛЮЧ = ЗНАЧЕНИЕ"},
      {{{15000, "без знака равенства"}, {3000, "n9 = да"}}, 3000, "уже был в строке 10"},
      {{{7000, "y = 1"}}, 7000, "не узел-факт этого набора правил"},
  };
  for (const Case& c : cases) {
    // The line number serves as the trace because the text itself runs to 20000 lines.
    SCOPED_TRACE(c.line);
    try {
      matched(text_with(c.faults));
      ADD_FAILURE() << "no error";
    } catch (const AnswersFileError& error) {
      EXPECT_EQ(error.line(), c.line);
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
}

TEST(AnswersFile, AnswersGivenOneByOneWithoutAFileAreAllKept) {
  // More answers than the first table holds, given on the command line alone.
  std::vector<std::string> terminals;
  for (int i = 0; i < 300; ++i) terminals.push_back("узел " + std::to_string(i));
  const FactStore store = nodes(terminals, "x > 1");
  // Starts without text or rule set; the store is passed with each answer instead.
  AnswersFile file;
  for (int i = 0; i < 300; ++i)
    file.add_answer(cp("узел " + std::to_string(i) + " = " + (i % 2 ? "да" : "нет")), store);
  file.add_answer("x = 3", store);
  for (int i = 0; i < 300; ++i)
    EXPECT_EQ(file.node_answer(cp("узел " + std::to_string(i))),
              NodeAnswer{i % 2 ? Answer::yes : Answer::no})
        << i;
  EXPECT_EQ(file.variable("x"), 3.0);
  EXPECT_EQ(file.node_answer("x"), std::nullopt);
  // 300 nodes and one variable. The lookups above used node_answer and variable, which do not mark
  // answers as used.
  EXPECT_EQ(file.unused().size(), 301u);
}

TEST(AnswersFile, LinesCutBeforeTheRuleSetIsThereReadAsTheText) {
  const FactStore store = nodes({"T", "U"}, "цена > 1");
  const std::string text = cp("# c\nT = да\r\n  Цена = 4\rU=нет");
  AnswerLines lines{text};
  // The comment is not counted, leaving T, Цена and U. Cutting needs no rule set; keys are matched
  // to nodes and variables only when the AnswersFile is built.
  EXPECT_EQ(lines.size(), 3u);
  AnswersFile cut(std::move(lines), store, formula_variables(store));
  AnswersFile whole(text, store);
  EXPECT_EQ(cut.unused().size(), 3u);
  // Both ways of building must give the same answers, through \n, \r\n and \r and a last line
  // without an end.
  for (AnswersFile* file : {&cut, &whole}) {
    EXPECT_EQ(file->take_node("T"), NodeAnswer{Answer::yes});
    EXPECT_EQ(file->take_node("U"), NodeAnswer{Answer::no});
    EXPECT_EQ(file->take_variable(cp("цена")), 4.0);
  }
  // Variables found already are what the keys are checked against.
  try {
    // The store's own formula does use "цена", but the set passed in does not hold it. The refusal
    // shows that the given set decides and is not worked out again from the store.
    AnswersFile refused(AnswerLines(cp("Цена = 4\n")), store, std::set<std::string>{"вес"});
    ADD_FAILURE() << "no error";
  } catch (const AnswersFileError& error) {
    EXPECT_EQ(error.line(), 1);
  }
}

TEST(AnswersFile, KeysOfNothingAreKeptAsVariablesWhenAsked) {
  const FactStore store = nodes({"T"});
  // By default the second key would be refused like any other that is neither node nor variable;
  // kept stores it as a variable instead.
  AnswersFile file(cp("T = да\nгде-то = 1\n"), store, UnknownKeys::kept);
  EXPECT_EQ(file.variable(cp("где-то")), 1.0);  // no variable of this rule set, kept as one
  EXPECT_EQ(file.unused().size(), 2u);
}

TEST(FormulaVariables, AsTheEvaluationReadsTheExpression) {
  FactStore store;
  store.define.add_last(Define{cp("доля"), cp("Платеж / доход")});
  for (const char* expression : {"доля <= 0.4", "a b + 2 > Цена", "x(y)", "2x > 1"})
    store.vur.add_last(Rule{"f", "д", "h", "pos", cp(expression), "empty", "empty", 0.5});
  // Not a relational rule: its premise is a node.
  store.vur.add_last(Rule{"s", "д", "h", "pos", "node > 1", "empty", "empty", 0.5});
  // "доля" is defined, so the names in its definition stand in its place. Blanks inside a name
  // vanish, "a b" giving "ab"; "x(y)" yields x and y, and "2x" adds no name of its own. Names are
  // lower-cased, and "node" is absent because its rule is not relational.
  const std::set<std::string> expected{cp("платеж"), cp("доход"), "ab", cp("цена"), "x", "y"};
  EXPECT_EQ(formula_variables(store), expected);
  // Found beside the conversion, each text read once: a repeated text adds nothing.
  store.vur.add_last(Rule{"f", "д", "h", "pos", cp("доля <= 0.4"), "empty", "empty", 0.5});
  EXPECT_EQ(formula_facts(store).variables, expected);
}

TEST(FormulaVariables, EveryRelationalTextConvertedOnceAhead) {
  FactStore store;
  store.define.add_last(Define{cp("доля"), cp("Платеж / доход")});
  for (const char* expression : {"доля <= 0.4", "x > -1", "доля <= 0.4"})
    store.vur.add_last(Rule{"f", "д", "h", "pos", cp(expression), "empty", "empty", 0.5});
  store.vur.add_last(Rule{"s", "д", "h", "pos", "node > 1", "empty", "empty", 0.5});
  // Three relational rules hold two different texts, hence two forms; the "s" rule adds none. Both
  // ways of preparing them must agree.
  for (RelationForms forms : {relation_forms(store), formula_facts(store).forms}) {
    EXPECT_EQ(forms.size(), 2u);
    ConsultationTables scratch;
    for (const char* expression : {"доля <= 0.4", "x > -1"}) {
      // Converted directly from the text, as the measure for the form kept in advance.
      const RelationForm fresh = relation_form(store, scratch, cp(expression));
      const RelationForm& kept = forms.of(store, scratch, cp(expression));
      EXPECT_EQ(std::tie(kept.op, kept.left, kept.right),
                std::tie(fresh.op, fresh.left, fresh.right))
          << expression;
    }
    EXPECT_EQ(forms.size(), 2u);  // none converted again
  }
}

}  // namespace
}  // namespace vur::cli
