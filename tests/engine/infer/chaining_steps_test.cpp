// What the chaining tells about its own steps: every node and rule evaluation bracketed, the
// refused inner occurrence of a node under way, and the outcome of a relational expression.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/infer/consultation.h"
#include "platform/real_text.h"
#include "scripted_io.h"

namespace vur {
namespace {

// "none" keeps a missing value apart from a certainty of 0 in the log.
std::string value_text(std::optional<double> value) {
  return value ? real_to_text(*value) : "none";
}

// Adds the step callbacks to the log that the scripted questions and notices already go to, so one
// list shows how steps and questions interleave.
class StepLog : public test::ScriptedIo {
 public:
  void node_entered(std::string_view node) override { log.push_back("enter " + std::string(node)); }
  void node_left(std::string_view node, std::optional<double> value) override {
    log.push_back("leave " + std::string(node) + " " + value_text(value));
  }
  void node_under_way(std::string_view node) override { log.push_back("under way " + std::string(node)); }
  void rule_entered(const Rule& copy) override {
    log.push_back("rule " + copy.conclusion + " <- " + copy.premise1);
  }
  void rule_left(const Rule& copy, std::optional<double> value) override {
    log.push_back("rule done " + copy.conclusion + " " + value_text(value));
  }
  void relation_evaluated(std::string_view expression, std::optional<double> holds,
                          const RelationFault& fault) override {
    // The fault is written just when the relation has no result; a relation that is false still
    // has one, and its value is logged instead.
    log.push_back("relation " + std::string(expression) + " " + value_text(holds) +
                  (holds ? "" : " fault " + fault.formula.name));
  }
};

TEST(ChainingSteps, EveryEvaluationIsBracketedInTheOrderItHappens) {
  FactStore store;
  store.hypotesis_node.add_last({"h"});
  store.terminal_node.add_last({"t"});
  store.vur.add_last({"s", "r", "h", "pos", "a", kEmpty, kEmpty, 0.5});
  store.vur.add_last({"s", "r", "a", "pos", "h", kEmpty, kEmpty, 1});  // a cycle back to h
  store.vur.add_last({"s", "r", "a", "pos", "t", kEmpty, kEmpty, 1});
  store.vur.add_last({"f", "r", "h", "pos", "x > 1", kEmpty, kEmpty, 0.8});
  store.vur.add_last({"f", "r", "h", "pos", "1 / y > 1", kEmpty, kEmpty, 0.8});
  StepLog io;
  io.answers["t"] = {test::yes()};
  io.variables["x"] = {2};
  io.variables["y"] = {0};
  // The rule a <- h finds h under way and gives no value, so a gets its 1 from t alone and h <- a
  // gives 0.5. The relation x > 1 holds for 2 and gives 0.8. The division by y = 0 gives no value
  // and is left out, so h ends at 0.5 + 0.8 - 0.4 = 0.9.
  evaluate_hypotheses(store, io);
  const std::vector<std::string> expected = {
      "enter h",
      "rule h <- a",
      "enter a",
      "rule a <- h",
      "under way h",
      "rule done a none",
      "rule a <- t",
      "enter t",
      "ask t",
      "leave t 1",
      "rule done a 1",
      "leave a 1",
      "rule done h 0.5",
      "rule h <- x > 1",
      "notice",
      "var x",
      "relation x > 1 1",
      "after h 0.8",
      "rule done h 0.8",
      "rule h <- 1 / y > 1",
      "notice",
      "var y",
      "relation 1 / y > 1 none fault /",
      "rule done h none",
      "leave h 0.9",
  };
  // The "value" entries are dropped because "rule done" already shows each rule's outcome in this
  // log.
  EXPECT_EQ(io.log_without({"value"}), expected);
}

}  // namespace
}  // namespace vur
