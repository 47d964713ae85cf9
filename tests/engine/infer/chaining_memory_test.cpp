// What the chaining remembers from one call to the next: the answers in the evidence table,
// whoever wrote them, the nodes under way, and the rule set as it stands now.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/infer/consultation.h"
#include "engine/infer/node_evaluation.h"
#include "scripted_io.h"

namespace vur {
namespace {

using test::ScriptedIo;
using test::yes;

Rule simple(const std::string& conclusion, const std::string& premise, double certainty) {
  return Rule{"s", "r", conclusion, "pos", premise, kEmpty, kEmpty, certainty};
}

// H <- T with the rule certainty 0.5.
FactStore one_rule() {
  FactStore store;
  store.vur.add_last(simple("H", "T", 0.5));
  store.terminal_node.add_last({"T"});
  store.hypotesis_node.add_last({"H"});
  return store;
}

TEST(ChainingMemory, TheAnswerIsTheFirstEvidenceRecordAsTheTableStandsAtEachCall) {
  FactStore store = one_rule();
  ScriptedIo io;  // no answers: a question would fail the test
  store.evidence.add_last({"T", 0.5});
  store.evidence.add_last({"T", 1.0});  // not the first record
  EXPECT_EQ(node_values(store, io, "H"), std::vector<double>{0.25});
  store.evidence.add_first({"T", -1.0});
  EXPECT_EQ(node_values(store, io, "H"), std::vector<double>{-0.5});
  store.evidence.remove_first_match([](const Evidence& e) { return e.certainty == -1.0; });
  EXPECT_EQ(node_values(store, io, "H"), std::vector<double>{0.25});
  store.evidence.remove_all();
  io.answers["T"] = {test::cf(0.2)};
  EXPECT_EQ(node_values(store, io, "H"), std::vector<double>{0.1});
  EXPECT_EQ(io.log_without({"value"}), std::vector<std::string>{"ask T"});
  EXPECT_EQ(node_values(store, io, "H"), std::vector<double>{0.1});  // not asked again
}

// The front end evaluates another node while a question is open: the inner evaluation answers a
// node of its own, and both evaluations see every answer given.
TEST(ChainingMemory, AnEvaluationInsideAQuestionSharesTheAnswers) {
  FactStore store;
  store.vur.add_last(simple("H", "M", 1.0));
  store.vur.add_last(simple("M", "T", 1.0));
  store.vur.add_last(simple("H", "U", 0.5));
  store.vur.add_last(simple("G", "U", 1.0));
  store.vur.add_last(simple("G", "H", 1.0));  // H is under way outside, not inside
  store.terminal_node.add_last({"T"});
  store.terminal_node.add_last({"U"});
  struct NestingIo : ScriptedIo {
    FactStore* store = nullptr;
    ScriptedIo inner;
    std::vector<double> inner_values;
    NodeAnswer answer_for(std::string_view node) override {
      if (node == "T" && inner_values.empty()) inner_values = node_values(*store, inner, "G");
      return ScriptedIo::answer_for(node);
    }
  } io;
  io.store = &store;
  io.answers["T"] = {yes()};
  io.inner.answers["U"] = {test::cf(0.4)};
  io.inner.answers["T"] = {test::cf(0.6)};
  // Inside: G from U (0.4), then from H = M(T 0.6) combined with U's rule (0.2).
  const double inner_h = 0.6 + 0.2 - 0.6 * 0.2;
  const std::vector<double> outer = node_values(store, io, "H");
  ASSERT_EQ(io.inner_values.size(), 2u);
  EXPECT_DOUBLE_EQ(io.inner_values[0], 0.4);
  EXPECT_DOUBLE_EQ(io.inner_values[1], inner_h);
  // Outside, T's question was open when the inner evaluation answered it: the outer answer is
  // recorded on top and counts from now on; U was answered inside and is not asked again.
  EXPECT_EQ(outer, (std::vector<double>{1.0, 0.2}));
  EXPECT_EQ(io.log_without({"value"}), std::vector<std::string>{"ask T"});
  EXPECT_EQ(io.inner.log_without({"value"}), (std::vector<std::string>{"ask U", "ask T"}));
  EXPECT_EQ(node_values(store, io, "M"), std::vector<double>{1.0});
  EXPECT_TRUE(store.tdbvur.empty());
}

// A consultation stopped in the middle of a chain leaves no node marked as under way and no step
// of its own behind: the next one evaluates the same nodes in full, and only those.
TEST(ChainingMemory, AStoppedConsultationLeavesNoNodeUnderWay) {
  FactStore store;
  store.vur.add_last(simple("H", "N", 1.0));
  store.vur.add_last(simple("N", "M", 1.0));
  store.vur.add_last(simple("M", "T", 0.5));
  store.terminal_node.add_last({"T"});
  store.hypotesis_node.add_last({"H"});
  {  // the front end stops at T's question
    struct StoppingIo : ScriptedIo {
      NodeAnswer answer_for(std::string_view) override { throw ConsultationStopped(); }
    } stopping;
    EXPECT_THROW(evaluate_hypotheses(store, stopping), ConsultationStopped);
  }
  ScriptedIo io;
  io.answers["T"] = {yes()};
  EXPECT_EQ(evaluate_hypotheses(store, io), (std::vector<std::optional<double>>{0.5}));
  std::vector<std::string> summary;
  for (const InferSummary& record : store.infer_summary)
    summary.push_back(record.rule.conclusion.str());
  EXPECT_EQ(summary, (std::vector<std::string>{"M", "N", "H"}));
  EXPECT_TRUE(store.tdbvur.empty());
  EXPECT_EQ(node_values(store, io, "N"), std::vector<double>{0.5});
}

TEST(ChainingMemory, TheRuleSetAsItStandsAtEachConsultation) {
  FactStore store = one_rule();
  ScriptedIo io;
  io.answers["T"] = {yes(), yes(), yes()};
  io.answers["U"] = {yes()};
  EXPECT_EQ(evaluate_hypotheses(store, io), (std::vector<std::optional<double>>{0.5}));
  store.vur.add_last(simple("H", "U", 0.5));
  EXPECT_EQ(evaluate_hypotheses(store, io),
            (std::vector<std::optional<double>>{0.5}));  // U no node
  store.terminal_node.add_last({"U"});
  EXPECT_EQ(evaluate_hypotheses(store, io), (std::vector<std::optional<double>>{0.75}));
  store.vur.remove_all();
  EXPECT_EQ(evaluate_hypotheses(store, io), (std::vector<std::optional<double>>{std::nullopt}));
  // A text no rule or terminal node names has no value and asks nothing.
  EXPECT_TRUE(node_values(store, io, "nowhere").empty());
  EXPECT_EQ(io.log_without({"value"}),
            (std::vector<std::string>{"ask T", "ask T", "ask T", "ask U"}));
}

}  // namespace
}  // namespace vur
