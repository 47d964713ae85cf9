// Backward chaining on the engine alone: rule sets with their answers, the questions in the order
// they are asked and the results, and the records a consultation leaves.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/infer/consultation.h"
#include "engine/infer/node_evaluation.h"
#include "scripted_io.h"

namespace vur {
namespace {

using test::cf;
using test::no;
using test::ScriptedIo;
using test::why;
using test::yes;

// A rule with one premise. The second polarity and premise are filled with kEmpty, and the
// defaults make it positive and reversible.
Rule simple(const std::string& conclusion, const std::string& premise, double certainty,
            const std::string& polarity = "pos", const std::string& flag = "r") {
  return Rule{"s", flag, conclusion, polarity, premise, kEmpty, kEmpty, certainty};
}
// A rule with two premises; the kind is "a" for AND or "o" for OR.
Rule both(const std::string& kind, const std::string& conclusion, const std::string& polarity1,
          const std::string& premise1, const std::string& polarity2, const std::string& premise2,
          double certainty, const std::string& flag = "r") {
  return Rule{kind, flag, conclusion, polarity1, premise1, polarity2, premise2, certainty};
}
// A relational rule keeps the text of its expression in the field where other kinds keep the name
// of a premise node.
Rule relational(const std::string& conclusion, const std::string& expression, double certainty,
                const std::string& polarity = "pos", const std::string& flag = "r") {
  return Rule{"f", flag, conclusion, polarity, expression, kEmpty, kEmpty, certainty};
}

struct RuleSet {
  std::vector<Rule> rules;
  std::vector<std::string> terminals;
  std::vector<std::string> hypotheses;
  // The default lets sets without definitions leave this member out of their braces.
  std::vector<Define> defines = {};
};

// Records are appended, so the tables keep the order written in the case. The expected questions
// and results depend on that order.
FactStore store_of(const RuleSet& set) {
  FactStore store;
  for (const Rule& r : set.rules) store.vur.add_last(r);
  for (const auto& t : set.terminals) store.terminal_node.add_last(TerminalNode{t});
  for (const auto& h : set.hypotheses) store.hypotesis_node.add_last(HypotesisNode{h});
  for (const auto& d : set.defines) store.define.add_last(d);
  return store;
}

// One consultation and what must come of it. The answers for a node are a queue, used up one at a
// time when it is asked again, for example after a WHY.
struct Case {
  const char* name;
  RuleSet set;
  std::map<std::string, std::deque<NodeAnswer>> answers;
  std::map<std::string, std::deque<std::optional<double>>> variables;
  std::vector<std::string> asked;  // the log without the rule values
  // In hypothesis order. A hypothesis that gets no value has no entry here, so this list may be
  // shorter than the hypotheses.
  std::vector<Danswer> results;
};

// Everything a front end can make ready ahead for the store's consultation; the questions go to
// io, each with its node's id checked against the index.
ConsultationAids aids_for(FactStore& store, ScriptedIo& io) {
  ConsultationAids aids;
  const RuleIndex& index = store.rule_index();
  // One id for each hypothesis record, in table order, so that position i in the list belongs to
  // record i.
  for (const HypotesisNode& h : store.hypotesis_node)
    aids.hypothesis_ids.push_back(index.find(h.text));
  ConsultationTables scratch;
  // Expressions are prepared for kind "f" alone, since premise1 of the other kinds names a node
  // and is no formula.
  for (const Rule& rule : store.vur)
    if (rule.kind == "f") aids.relation_forms.of(store, scratch, rule.premise1);
  // The callback holds io and the index by reference, so both must outlive the aids.
  aids.answer_by_node = [&io, &index](NodeId node, std::string_view text) {
    EXPECT_EQ(node, index.find(text)) << text;
    return io.answer_for(text);
  };
  return aids;
}

// Each case consulted as it stands and with the aids.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    for (const bool aided : {false, true}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(aided ? "with aids" : "without aids");
      // Store and script are built anew for each run, because a consultation uses up the answers
      // and leaves its records in the store.
      FactStore store = store_of(c.set);
      ScriptedIo io;
      io.answers = c.answers;
      io.variables = c.variables;
      if (aided)
        evaluate_hypotheses(store, io, aids_for(store, io));
      else
        evaluate_hypotheses(store, io);
      EXPECT_EQ(io.log_without({"value"}), c.asked);
      // An assertion, because the loop below indexes danswer by the expected count.
      ASSERT_EQ(store.danswer.size(), c.results.size());
      for (std::size_t i = 0; i < c.results.size(); ++i) {
        EXPECT_EQ(store.danswer[i].hypothesis, c.results[i].hypothesis) << i;
        EXPECT_NEAR(store.danswer[i].certainty, c.results[i].certainty, 1e-12) << i;
      }
      // Between hypotheses and afterwards the rule stacks are empty and no WHY mark is left.
      EXPECT_TRUE(store.dbvur.empty());
      EXPECT_TRUE(store.tdbvur.empty());
      EXPECT_TRUE(store.adjustflag.empty());
    }
}

// For each kind of rule, one hypothesis with one rule, so the hypothesis has exactly the rule's
// value. For example, x = 1 makes x > 5 fail, which counts as -1 and gives -0.7 with certainty
// 0.7, 0 when the rule is non-reversible, and 0.7 when it is negated. A variable without a number
// ends the rule before the menu, and the hypothesis gets no record.
TEST(Chaining, RuleValuesOfTheFourKinds) {
  run_cases({
      {"simple, reversible",
       {{simple("H", "T", 0.8)}, {"T"}, {"H"}},
       {{"T", {cf(0.5)}}},
       {},
       {"ask T"},
       {{"H", 0.4}}},
      {"simple, negated",
       {{simple("H", "T", 0.8, "neg")}, {"T"}, {"H"}},
       {{"T", {cf(0.5)}}},
       {},
       {"ask T"},
       {{"H", -0.4}}},
      {"non-reversible, evidence against",
       {{simple("H", "T", 0.8, "pos", "n")}, {"T"}, {"H"}},
       {{"T", {cf(-0.5)}}},
       {},
       {"ask T"},
       {{"H", 0.0}}},
      // The factor is taken from the premise before its sign.
      {"non-reversible, negated",
       {{simple("H", "T", 0.8, "neg", "n")}, {"T"}, {"H"}},
       {{"T", {cf(0.5)}}},
       {},
       {"ask T"},
       {{"H", -0.4}}},
      {"AND of two negated halves rounds to 0",
       {{both("a", "H", "neg", "A", "neg", "B", 1.0, "n")}, {"A", "B"}, {"H"}},
       {{"A", {cf(0.5)}}, {"B", {cf(0.5)}}},
       {},
       {"ask A", "ask B"},
       {{"H", 0.0}}},
      {"OR is the minimum too",
       {{both("o", "H", "pos", "A", "pos", "B", 1.0)}, {"A", "B"}, {"H"}},
       {{"A", {cf(0.3)}}, {"B", {cf(0.9)}}},
       {},
       {"ask A", "ask B"},
       {{"H", 0.0}}},
      {"AND rounds up",
       {{both("a", "H", "pos", "A", "pos", "B", 1.0)}, {"A", "B"}, {"H"}},
       {{"A", {cf(0.6)}}, {"B", {cf(0.9)}}},
       {},
       {"ask A", "ask B"},
       {{"H", 1.0}}},
      {"AND with the second premise negated",
       {{both("a", "H", "pos", "A", "neg", "B", 0.8)}, {"A", "B"}, {"H"}},
       {{"A", {cf(0.6)}}, {"B", {cf(-0.7)}}},
       {},
       {"ask A", "ask B"},
       {{"H", 0.8}}},
      {"relation holds",
       {{relational("H", "x >= 5", 0.7)}, {}, {"H"}},
       {},
       {{"x", {5.0}}},
       {"notice", "var x", "after H 0.7"},
       {{"H", 0.7}}},
      {"relation fails, reversible",
       {{relational("H", "x > 5", 0.7)}, {}, {"H"}},
       {},
       {{"x", {1.0}}},
       {"notice", "var x", "after H -0.7"},
       {{"H", -0.7}}},
      {"relation fails, non-reversible",
       {{relational("H", "x > 5", 0.7, "pos", "n")}, {}, {"H"}},
       {},
       {{"x", {1.0}}},
       {"notice", "var x", "after H 0"},
       {{"H", 0.0}}},
      {"relation fails, negated",
       {{relational("H", "x > 5", 0.7, "neg", "n")}, {}, {"H"}},
       {},
       {{"x", {1.0}}},
       {"notice", "var x", "after H 0.7"},
       {{"H", 0.7}}},
      {"variable not a number: no value, no menu",
       {{relational("H", "x > 5", 0.7)}, {}, {"H"}},
       {},
       {{"x", {std::nullopt}}},
       {"notice", "var x"},
       {}},
  });
}

// A node has no value when nothing concludes it and it is no terminal node: C rests on such a
// node, U, and gets no result. "Nothing" is another, so its AND rule ends before Q is asked. In
// the set that depends on itself, A is under way when B needs it, so B has just 0.8 from T, A gets
// 0.5 * 0.8 = 0.4, and H the same.
TEST(Chaining, OrderOfQuestionsAndOfValues) {
  // Where N is both concluded and asked, its rule gives 0.5 and its own answer -0.5, which combine
  // to 0, and H follows. In the last set, price * 2 is 8 and k expands to m + 1 = 7, so the
  // relation holds. The second hypothesis then reuses the price without a question.
  run_cases({
      // Simple, AND, OR and relational rules in this order, each in table order, the node's own
      // question last; values fold left to right.
      {"all kinds for one node",
       {{both("o", "H", "pos", "P1", "pos", "P2", 0.5), simple("H", "S", 0.9),
         relational("H", "x > 1", 1.0), both("a", "H", "pos", "A1", "neg", "A2", 0.8)},
        {"H", "S", "A1", "A2", "P1", "P2"},
        {"H"}},
       {{"S", {yes()}},
        {"A1", {yes()}},
        {"A2", {no()}},
        {"P1", {yes()}},
        {"P2", {no()}},
        {"H", {cf(0.5)}}},
       {{"x", {2.0}}},
       {"ask S", "ask A1", "ask A2", "ask P1", "ask P2", "notice", "var x", "after H 1", "ask H"},
       // 0.9, 0.8, -0.5, 1.0, 0.5: 0.98, then 0.96, then 1, then 1.
       {{"H", 1.0}}},
      {"a shared terminal is asked once; no value is left out; a twice-listed hypothesis twice",
       {{simple("A", "T", 0.5), simple("B", "T", 0.6, "neg"), simple("C", "U", 1.0)},
        {"T"},
        {"A", "C", "B", "A"}},
       {{"T", {yes()}}},
       {},
       {"ask T"},
       {{"A", 0.5}, {"B", -0.6}, {"A", 0.5}}},
      {"AND without a first value does not ask its second premise",
       {{both("a", "H", "pos", "Nothing", "pos", "Q", 1.0), simple("H", "S", 0.5)},
        {"S", "Q"},
        {"H"}},
       {{"S", {yes()}}},
       {},
       {"ask S"},
       {{"H", 0.5}}},
      {"a terminal node that is also concluded: the premise first, then the node",
       {{simple("H", "N", 1.0), simple("N", "T", 0.5)}, {"N", "T"}, {"H"}},
       {{"T", {yes()}}, {"N", {cf(-0.5)}}},
       {},
       {"ask T", "ask N"},
       {{"H", 0.0}}},
      {"a rule set that depends on itself gives no value at the inner occurrence",
       {{simple("H", "A", 1.0), simple("A", "B", 0.5), simple("B", "A", 0.5),
         simple("B", "T", 0.8)},
        {"T"},
        {"H"}},
       {{"T", {yes()}}},
       {},
       {"ask T"},
       {{"H", 0.4}}},
      {"variables are asked once per consultation, names lower-cased, definitions expanded",
       {{relational("H", "Price*2 > k", 1.0), relational("G", "price < 10", 1.0)},
        {},
        {"H", "G"},
        {{"k", "m+1"}}},
       {},
       {{"price", {4.0}}, {"m", {6.0}}},
       {"notice", "var price", "var m", "after H 1", "notice", "reuse price", "after G 1"},
       {{"H", 1.0}, {"G", 1.0}}},
  });
}

// Checks that ids prepared ahead stay aligned with their hypotheses over a long list, by comparing
// the questions and values position by position.
TEST(Chaining, HypothesisIdsTakenAheadStandForTheirRecordsBatchAfterBatch) {
  // More hypotheses than a batch, each concluded from a terminal of its own; every third asked.
  RuleSet set;
  for (int i = 0; i < 600; ++i) {
    const std::string n = std::to_string(i);
    set.rules.push_back(simple("H" + n, "T" + n, 0.5));
    set.terminals.push_back("T" + n);
    set.hypotheses.push_back("H" + n);
  }
  for (const bool right_count : {true, false}) {
    SCOPED_TRACE(right_count ? "an id for each record" : "ids of another count");
    FactStore store = store_of(set);
    ScriptedIo io;
    // Where i is divisible by 3 the answer is yes and the value 0.5; elsewhere it is no and the
    // value -0.5. A shift by one position would therefore show in the values too.
    for (int i = 0; i < 600; ++i) io.answers["T" + std::to_string(i)] = {i % 3 ? no() : yes()};
    ConsultationAids aids = aids_for(store, io);
    // Two ids for 600 records, and those two swapped. If they were used, the questions for T0 and
    // T1 would change places; the expected order is the same as with a full list, so a list of
    // another length must have no effect.
    if (!right_count) aids.hypothesis_ids = {aids.hypothesis_ids[1], aids.hypothesis_ids[0]};
    const auto values = evaluate_hypotheses(store, io, std::move(aids));
    ASSERT_EQ(values.size(), 600u);
    // Progress entries are dropped as well, so the count of questions does not depend on the
    // reporting interval.
    const std::vector<std::string> asked = io.log_without({"value", "progress"});
    ASSERT_EQ(asked.size(), 600u);
    for (int i = 0; i < 600; ++i) {
      EXPECT_EQ(asked[static_cast<std::size_t>(i)], "ask T" + std::to_string(i));
      EXPECT_EQ(values[static_cast<std::size_t>(i)], i % 3 ? -0.5 : 0.5) << i;
    }
  }
}

TEST(Chaining, RecordsOfAConsultation) {
  FactStore store = store_of(
      {{simple("H", "X", 0.9), simple("X", "T", 0.5), simple("G", "X", 1.0)}, {"T"}, {"H", "G"}});
  store.evidence.add_first(Evidence{"old", 1.0});  // emptied at the start
  ScriptedIo io;
  io.answers["T"] = {cf(0.8)};
  evaluate_hypotheses(store, io);
  // Only the answer to T is evidence; the values worked out for X, H and G are not recorded there.
  EXPECT_EQ(store.evidence.snapshot(), (std::vector<Evidence>{{"T", 0.8}}));
  // X is evaluated afresh for each use: its rule leaves a summary each time, in finishing order.
  std::vector<std::string> summaries;
  for (const InferSummary& s : store.infer_summary)
    summaries.push_back(s.rule.conclusion + " " + real_to_text(s.certainty));
  // A rule finishes after the rules its premise needs, so X comes before H: 0.8 * 0.5 = 0.4, then
  // 0.4 * 0.9 = 0.36. G needs X again, which repeats X's rule but not the question about T.
  EXPECT_EQ(summaries, (std::vector<std::string>{"X 0.4", "H 0.36", "X 0.4", "G 0.4"}));
  EXPECT_EQ(io.log_without({"ask"}), (std::vector<std::string>{"value X 0.4", "value H 0.36",
                                                               "value X 0.4", "value G 0.4"}));
  // The copy on the stack of a simple rule has "empty" as its second premise.
  EXPECT_EQ(store.infer_summary[0].rule.premise2, kEmpty);
}

TEST(Chaining, WhyWalksOutwardsAndTheAnswerRebuildsTheStack) {
  FactStore store = store_of(
      {{simple("H", "X", 0.9), simple("X", "Y", 0.8), simple("Y", "T", 0.7), simple("H", "U", 0.5)},
       {"T", "U"},
       {"H"}});
  ScriptedIo io;
  // T is reached through H, X and Y, so three WHY answers explain Y, X and H in turn. The fourth
  // repeats the question without an explanation, and the yes then ends it.
  io.answers["T"] = {why(), why(), why(), why(), yes()};
  // When U is asked, the rules that led to T are finished, and the stack holds just the rule from
  // U to H. WHY therefore explains H at once.
  io.answers["U"] = {why(), no()};
  evaluate_hypotheses(store, io);
  // A fourth WHY finds nothing more to explain; the next question starts again innermost.
  EXPECT_EQ(io.log_without({"value"}),
            (std::vector<std::string>{"ask T", "why Y", "ask T", "why X", "ask T", "why H", "ask T",
                                      "ask T", "ask U", "why H", "ask U"}));
  // Newest first: U was answered after T. The WHY answers leave no evidence.
  EXPECT_EQ(store.evidence.snapshot(), (std::vector<Evidence>{{"U", -1.0}, {"T", 1.0}}));
  EXPECT_TRUE(store.dbvur.empty());
  EXPECT_TRUE(store.adjustflag.empty());
}

TEST(Chaining, WhyDuringTheFormulaMenuExplainsTheRelationalRuleThenOutwards) {
  FactStore store =
      store_of({{simple("H", "Big", 1.0), relational("Big", "x > 3", 0.9)}, {}, {"H"}});
  ScriptedIo io;
  io.variables["x"] = {5.0};
  // Three choices bring up the menu four times. The first WHY explains Big, the second H, and the
  // third finds nothing more; the fourth menu has no scripted choice left and the consultation
  // goes on. The variable x is asked once, however often the menu returns.
  io.formula_choices = {FormulaChoice::why, FormulaChoice::why, FormulaChoice::why};
  evaluate_hypotheses(store, io);
  EXPECT_EQ(io.log_without({"value"}),
            (std::vector<std::string>{"notice", "var x", "after Big 0.9", "why Big",
                                      "after Big 0.9", "why H", "after Big 0.9", "after Big 0.9"}));
  EXPECT_TRUE(store.evidence.empty());  // ДАЛЬШЕ records nothing
  EXPECT_TRUE(store.adjustflag.empty());
  ASSERT_EQ(store.danswer.size(), 1u);
  EXPECT_DOUBLE_EQ(store.danswer[0].certainty, 0.9);
}

TEST(Chaining, WhySkipsARuleThatCannotBeExplained) {
  FactStore store = store_of({{simple("H", "X", 0.9), simple("X", "T", 0.7)}, {"T"}, {"H"}});
  ScriptedIo io;
  // The innermost rule cannot be explained, so the first WHY passes over X and explains H within
  // the same step. The second WHY then has nothing left, and the question is simply repeated.
  io.unexplainable = {"X"};
  io.answers["T"] = {why(), why(), yes()};
  evaluate_hypotheses(store, io);
  EXPECT_EQ(io.log_without({"value"}),
            (std::vector<std::string>{"ask T", "why H", "ask T", "ask T"}));
}

TEST(Chaining, ProgressCountsOnOverTheHypothesesOfAConsultation) {
  FactStore store;
  // The rules for A stop one short of the interval, and B has two more. A count that started again
  // with each hypothesis would report nothing for A, so the single report shows that it runs on.
  for (std::size_t i = 0; i < kProgressInterval - 1; ++i) store.vur.add_last(simple("A", "T", 0.1));
  store.vur.add_last(simple("B", "T", 0.1));
  store.vur.add_last(simple("B", "T", 0.1));
  store.terminal_node.add_last(TerminalNode{"T"});
  store.hypotesis_node.add_last(HypotesisNode{"A"});
  store.hypotesis_node.add_last(HypotesisNode{"B"});
  ScriptedIo io;
  io.answers["T"] = {yes()};
  evaluate_hypotheses(store, io);
  // The interval is reached at the first rule of B.
  EXPECT_EQ(io.log_without({"value"}),
            (std::vector<std::string>{"ask T", "progress " + std::to_string(kProgressInterval)}));
}

TEST(Chaining, ProgressComesEveryIntervalOfRuleEvaluations) {
  // Five rules beyond the third interval show that reports come at full intervals and not at the
  // end of the run.
  const std::size_t chain = 3 * kProgressInterval + 5;
  FactStore store;
  // Each node is the premise of the one before it, so the evaluation nests through the whole chain
  // until the last node is asked. With a certainty of 1 in every rule, the yes arrives at N0
  // unchanged as 1.
  for (std::size_t i = 0; i < chain; ++i)
    store.vur.add_last(simple("N" + std::to_string(i), "N" + std::to_string(i + 1), 1.0));
  store.terminal_node.add_last(TerminalNode{"N" + std::to_string(chain)});
  ScriptedIo io;
  io.answers["N" + std::to_string(chain)] = {yes()};
  EXPECT_EQ(evaluate_node(store, io, "N0"), 1.0);
  std::vector<std::string> progress;
  for (const auto& entry : io.log)
    if (entry.rfind("progress", 0) == 0) progress.push_back(entry);
  EXPECT_EQ(progress,
            (std::vector<std::string>{"progress " + std::to_string(kProgressInterval),
                                      "progress " + std::to_string(2 * kProgressInterval),
                                      "progress " + std::to_string(3 * kProgressInterval)}));
}

// A front end ends the consultation from a callback: the exception passes through the engine,
// which leaves the consultation tables and the formula stacks empty.
TEST(Chaining, StoppedConsultationLeavesTheConsultationTablesEmpty) {
  struct Stop {
    const char* name;
    std::function<void(ScriptedIo&)> arm;
  };
  // Two places to stop: inside a question, when U has no scripted answer, and inside the progress
  // report, while U could still be answered.
  const std::vector<Stop> stops = {
      {"from the second question", [](ScriptedIo& io) { io.answers.erase("U"); }},
      {"from progress",
       [](ScriptedIo& io) { io.on_progress = [](std::size_t) { throw ConsultationStopped(); }; }},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.name);
    FactStore store;
    // Enough rules on T to reach the progress interval before the rule on U, so the second stop
    // comes before U is asked. T itself is asked once, and its answer is reused for the rest.
    for (std::size_t i = 0; i < kProgressInterval; ++i) store.vur.add_last(simple("H", "T", 0.5));
    store.vur.add_last(relational("H", "x > 1", 1.0));
    store.vur.add_last(simple("H", "U", 0.5));
    store.terminal_node.add_last(TerminalNode{"T"});
    store.terminal_node.add_last(TerminalNode{"U"});
    store.hypotesis_node.add_last(HypotesisNode{"H"});
    class StoppingIo : public ScriptedIo {
     public:
      NodeAnswer answer_for(std::string_view node) override {
        // A node without a script entry stands for the user ending the consultation, so the check
        // comes before the base class looks for an answer.
        if (!answers.count(std::string(node))) throw ConsultationStopped();
        return ScriptedIo::answer_for(node);
      }
    } io;
    io.answers["T"] = {yes()};
    io.answers["U"] = {yes()};
    io.variables["x"] = {2.0};
    // Must follow the answers set above, because the first stop works by taking U's answer away
    // again.
    stop.arm(io);
    EXPECT_THROW(evaluate_hypotheses(store, io), ConsultationStopped);
    // T had been answered before the stop, so an empty table here means that its record was
    // cleared, not that none was written.
    EXPECT_TRUE(store.evidence.empty());
    EXPECT_TRUE(store.dbvur.empty());
    EXPECT_TRUE(store.tdbvur.empty());
    EXPECT_TRUE(store.infer_summary.empty());
    EXPECT_TRUE(store.varvalue.empty());
    EXPECT_TRUE(store.danswer.empty());
    EXPECT_TRUE(store.stackvalue.empty());
    // The rules on T plus the relational rule and the one on U: the rule set is input to the
    // consultation and is not cleared with its records.
    EXPECT_EQ(store.vur.size(), kProgressInterval + 2);  // the rule set stays
  }
}

}  // namespace
}  // namespace vur
