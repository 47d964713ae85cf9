// A consultation driven from outside against the same consultation calling its front end back:
// every question, WHY text, notice and value in the same order, and the same records; many of
// them at once over one shared rule set; cancelled and limited one at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "engine/kb/rul_file.h"
#include "session_script.h"
#include "support/files.h"

namespace vur {
namespace {

using test::ConsultationLog;
using test::Script;

// Runs one scripted consultation in two ways, through callbacks and through a stepped
// ConsultationSession, and requires equal logs. The helpers build small rule stores in memory, and
// expect_same_both_ways gives each form its own copy and compares what the two recorded. Later
// tests drive a session by hand: start() yields the first need and answer() moves on until the
// session is finished or stopped. The ladder stores supply work that grows exponentially, for the
// limit and cancel tests.
Rule rule(const char* kind, const std::string& conclusion, const std::string& premise1,
          const std::string& premise2 = kEmpty, double certainty = 0.8,
          const char* polarity1 = "pos", const char* polarity2 = "pos", const char* flag = "r") {
  const bool two = std::string(kind) == "a" || std::string(kind) == "o";
  return Rule{kind,     flag,     conclusion, polarity1, premise1, two ? polarity2 : "empty",
              premise2, certainty};
}

FactStore store_of(std::vector<Rule> rules, std::vector<std::string> terminals,
                   std::vector<std::string> hypotheses, std::vector<Define> defines = {}) {
  FactStore store;
  for (Rule& r : rules) store.vur.add_last(std::move(r));
  for (auto& t : terminals) store.terminal_node.add_last(TerminalNode{t});
  for (auto& h : hypotheses) store.hypotesis_node.add_last(HypotesisNode{h});
  for (auto& d : defines) store.define.add_last(std::move(d));
  return store;
}

// Copies the four tables that store_of fills and no others, so a test that puts data in another
// table of the store would lose it in both runs.
FactStore copy_of(const FactStore& store) {
  FactStore copy;
  for (const Rule& r : store.vur) copy.vur.add_last(r);
  for (const auto& t : store.terminal_node) copy.terminal_node.add_last(t);
  for (const auto& h : store.hypotesis_node) copy.hypotesis_node.add_last(h);
  for (const auto& d : store.define) copy.define.add_last(d);
  return copy;
}

// Returns the callback form's log.
ConsultationLog expect_same_both_ways(const FactStore& store, const Script& script) {
  ConsultationLog called_back = test::consult_with_callbacks(copy_of(store), script);
  const ConsultationLog driven = test::consult_with_session(share_rule_set(copy_of(store)), script);
  // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and do not
  // compile in a function that returns a log. Comparing field by field also shows which record
  // differs.
  EXPECT_EQ(driven.events, called_back.events);
  EXPECT_EQ(driven.values, called_back.values);
  EXPECT_EQ(driven.evidence, called_back.evidence);
  EXPECT_EQ(driven.summary, called_back.summary);
  EXPECT_EQ(driven.danswer, called_back.danswer);
  EXPECT_EQ(driven.varvalue, called_back.varvalue);
  EXPECT_EQ(driven.stack_records, called_back.stack_records);
  return called_back;
}

// A diamond ladder: every level uses the one below twice, so the work doubles per level.
FactStore ladder(int levels) {
  // Level i names level i + 1 as both premises of one AND rule. ladder(3) has 3 rules but 2 * 2 *
  // 2 = 8 paths from ступень0 down to the single terminal ступень3.
  std::vector<Rule> rules;
  for (int i = 0; i < levels; ++i) {
    const std::string below = "ступень" + std::to_string(i + 1);
    rules.push_back(rule("a", "ступень" + std::to_string(i), below, below, 1));
  }
  return store_of(std::move(rules), {"ступень" + std::to_string(levels)}, {"ступень0"});
}

TEST(Session, StepsAsTheCallbackFormDoesOnRuleSetsOfEveryKind) {
  struct Case {
    const char* name;
    FactStore store;
  };
  std::vector<Case> cases;
  cases.push_back({"simple, AND, OR, negated and irreversible",
                   store_of({rule("s", "H", "A", kEmpty, 0.7, "neg"), rule("a", "H", "A", "B"),
                             rule("o", "H", "B", "C", 0.5, "pos", "neg", "n")},
                            {"A", "B", "C"}, {"H"})});
  cases.push_back(
      {"WHY at several depths", store_of({rule("s", "H", "M1"), rule("s", "M1", "M2"),
                                          rule("a", "M2", "A", "M3"), rule("s", "M3", "B")},
                                         {"A", "B"}, {"H", "M2"})});
  // The definition turns сумма into x+y, so the first formula asks for x and y and the second
  // reuses them. x * 2 has no comparison, and x - x is zero for any finite x, so the last formula
  // divides by zero.
  cases.push_back({"formulas: definitions, a reused value, a failed side, no operator",
                   store_of({rule("f", "H", "сумма > 1"), rule("f", "H", "x + y = 3", kEmpty, -0.4),
                             rule("f", "G", "x * 2"), rule("f", "G", "y / (x - x) < 1")},
                            {}, {"H", "G"}, {Define{"сумма", "x+y"}})});
  // H and M conclude each other, Z is neither a terminal nor the conclusion of a rule, and H is
  // listed twice as a hypothesis, so a repeated goal is covered too.
  cases.push_back({"a cycle and a node no rule concludes",
                   store_of({rule("s", "H", "M"), rule("s", "M", "H"), rule("a", "M", "A", "Z")},
                            {"A"}, {"H", "M", "H"})});
  cases.push_back({"nothing to ask", store_of({}, {}, {"H"})});
  for (std::uint32_t seed = 0; seed < 12; ++seed)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", script " + std::to_string(seed));
      expect_same_both_ways(c.store, Script{seed});
    }
}

TEST(Session, StepsAsTheCallbackFormDoesOnRandomRuleSets) {
  // Counts events by their first word. Looking up a missing kind with operator[] creates it with
  // count 0, so a kind that never came fails the check below.
  std::map<std::string, int> kinds;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("rule set " + std::to_string(seed));
    // The loop binds to a data member of the returned temporary, which keeps the whole log alive
    // until the loop ends. An accessor returning a reference would not do that before C++23.
    for (const auto& event :
         expect_same_both_ways(test::random_rule_set(seed), Script{seed * 7}).events)
      ++kinds[event.substr(0, event.find_first_of(" |"))];
  }
  // The random sets step through every kind of need and notice.
  for (const char* kind : {"ask", "why", "notice", "var", "reuse", "after"})
    EXPECT_GT(kinds[kind], 20) << kind;
}

TEST(Session, TheExamplesStepAsTheCallbackFormDoes) {
  for (const char* name : {"car.rul", "loan.rul", "triage.rul"})
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
      SCOPED_TRACE(std::string(name) + ", script " + std::to_string(seed));
      FactStore store;
      read_all(store, std::string(VUR_SOURCE_DATA_DIR) + "/examples/" + name);
      expect_same_both_ways(store, Script{seed});
    }
}

// Many sessions over one rule set on several threads, each equal to the same one run alone.
TEST(Session, ConsultationsAtOnceOverOneRuleSetEachGiveWhatTheyGiveAlone) {
  constexpr int kSets = 6;
  constexpr int kThreads = 6;
  constexpr int kPerThread = 30;
  std::vector<std::shared_ptr<const RuleSet>> sets;
  std::vector<std::vector<ConsultationLog>> alone(kSets);
  for (int s = 0; s < kSets; ++s) {
    sets.push_back(share_rule_set(test::random_rule_set(1000 + s, 40, 90)));
    for (int k = 0; k < kPerThread; ++k)
      alone[s].push_back(
          test::consult_with_session(sets[s], Script{static_cast<std::uint32_t>(k)}));
  }
  std::atomic<int> differing{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < kPerThread; ++k) {
        // For a fixed k the six threads take six different sets, so together they cover all 6 * 30
        // = 180 pairs of set and script exactly once. Thread 2 at k = 5 takes set (2 + 5) % 6 = 1.
        // This needs kThreads to equal kSets.
        const int s = (t + k) % kSets;
        if (!(test::consult_with_session(sets[s], Script{static_cast<std::uint32_t>(k)}) ==
              alone[s][k]))
          ++differing;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(differing.load(), 0);
}

TEST(Session, AskingWhyPastTheLastRuleSaysSoAndKeepsTheQuestion) {
  // With one rule there is one WHY level: the first request shows it, the second adds no text but
  // sets why_exhausted, and the question stays open.
  ConsultationSession session(share_rule_set(store_of({rule("s", "H", "A")}, {"A"}, {"H"})));
  EXPECT_EQ(session.start().kind, NeedKind::question);
  EXPECT_EQ(session.answer(NodeAnswer{Answer::why}).why.size(), 1u);
  const Need& after = session.answer(NodeAnswer{Answer::why});
  EXPECT_EQ(after.kind, NeedKind::question);
  EXPECT_EQ(after.why.size(), 1u);
  EXPECT_TRUE(after.why_exhausted);
  // Answers of the wrong kind change nothing.
  EXPECT_EQ(session.value(1.0).kind, NeedKind::question);
  EXPECT_EQ(session.choose(FormulaChoice::next).kind, NeedKind::question);
  const Need& done = session.answer(NodeAnswer{Answer::yes});
  EXPECT_EQ(done.kind, NeedKind::finished);
  EXPECT_TRUE(done.why.empty());
  ASSERT_EQ(session.hypothesis_values().size(), 1u);
  EXPECT_DOUBLE_EQ(*session.hypothesis_values()[0], 0.8);
}

TEST(Session, ARunawayRuleSetEndsItsOwnConsultationOnlyAtItsLimit) {
  // By the doubling, 22 levels need 2^22 - 1 = 4,194,303 rule evaluations, far above the 100,000
  // allowed below, while 3 levels need 7.
  const auto runaway = share_rule_set(ladder(22));
  const auto small = share_rule_set(ladder(3));
  struct Limit {
    const char* name;
    SessionLimits limits;
  };
  // Each case sets one limit and leaves the other at 0, which means no limit: the small session
  // evaluates rules under the same pair and still finishes. So it is clear which limit ended the
  // runaway.
  for (const Limit& limit : {Limit{"memory", SessionLimits{8u << 20, 0}},
                             Limit{"rule evaluations", SessionLimits{0, 100'000}}}) {
    SCOPED_TRACE(limit.name);
    ConsultationSession stopped(runaway, limit.limits);
    ConsultationSession other(small, limit.limits);
    ASSERT_EQ(other.start().kind, NeedKind::question);
    // The ladder's leaf is asked once, then the doubling work runs into the limit.
    ASSERT_EQ(stopped.start().kind, NeedKind::question);
    const Need& end = stopped.answer(NodeAnswer{Answer::yes});
    EXPECT_EQ(end.kind, NeedKind::stopped);
    EXPECT_FALSE(end.error.empty());
    EXPECT_TRUE(stopped.tables().evidence.empty());
    EXPECT_TRUE(stopped.tables().infer_summary.empty());
    EXPECT_TRUE(stopped.tables().dbvur.empty());
    EXPECT_EQ(other.answer(NodeAnswer{Answer::yes}).kind, NeedKind::finished);
    EXPECT_DOUBLE_EQ(*other.hypothesis_values()[0], 1.0);
  }
}

TEST(Session, ACancelFromAnotherThreadStopsARunningConsultation) {
  ConsultationSession session(share_rule_set(ladder(30)));
  ASSERT_EQ(session.start().kind, NeedKind::question);
  // The thread starts after the ASSERT above, since an early return past a joinable std::thread
  // would terminate the program. The pause lets answer() get under way; if cancel() came first,
  // answer() would still report stopped, as the next test shows.
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    session.cancel();
  });
  const Need& end = session.answer(NodeAnswer{Answer::yes});  // would run for hours
  canceller.join();
  EXPECT_EQ(end.kind, NeedKind::stopped);
  EXPECT_TRUE(session.tables().infer_summary.empty());
}

TEST(Session, ACancelledSessionAtItsQuestionTakesNoMoreAnswers) {
  ConsultationSession session(share_rule_set(store_of({rule("s", "H", "A")}, {"A"}, {"H"})));
  ASSERT_EQ(session.start().kind, NeedKind::question);
  // Nothing is running at this point, so the cancel is seen when the next answer is given, and
  // that answer leaves no evidence.
  session.cancel();
  EXPECT_EQ(session.answer(NodeAnswer{Answer::yes}).kind, NeedKind::stopped);
  EXPECT_TRUE(session.tables().evidence.empty());
}

// What an open consultation holds grows with what it recorded, not with the rule set.
TEST(Session, AnOpenConsultationOfALargeRuleSetHoldsLittle) {
  std::vector<Rule> rules;
  std::vector<std::string> terminals;
  std::vector<std::string> hypotheses;
  // Each hypothesis has its own rule and terminal, so every answer leads to a fresh question and
  // the session is still open after ten.
  for (int i = 0; i < 100'000; ++i) {
    rules.push_back(rule("s", "гипотеза" + std::to_string(i), "вопрос" + std::to_string(i)));
    terminals.push_back("вопрос" + std::to_string(i));
    hypotheses.push_back("гипотеза" + std::to_string(i));
  }
  ConsultationSession session(share_rule_set(store_of(std::move(rules), terminals, hypotheses)));
  session.start();
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(session.answer(NodeAnswer{Answer::yes}).kind, NeedKind::question);
  // 65,536 bytes for 100,000 rules is less than one byte per rule, so even a one-byte flag per
  // rule would fail this.
  EXPECT_LT(session.memory_use(), 64u * 1024);
}

}  // namespace
}  // namespace vur
