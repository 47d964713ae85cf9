#include "screen/consult/consultation_watch.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "screen/consult/consult_rig.h"
#include "screen/consult/consultation.h"

namespace vur {
namespace {

using namespace std::chrono_literals;
using test::cp;
using test::pad;

// A clock that moves on by `step` each time it is read, so that the work of a consultation
// seems to take as long as a test needs without any waiting.
WatchSettings stepping_clock(std::chrono::milliseconds step, MemoryUse use = {},
                             MemoryLimit limit = {}) {
  auto now = std::make_shared<WatchClock::time_point>();
  return WatchSettings{[now, step] { return *now += step; }, [use] { return use; }, limit};
}

// A ladder of diamonds: Ni follows from N(i+1) by a simple rule and by an AND rule that uses it
// twice, so that evaluating N0 takes 3^depth - 1 rule evaluations and asks only N(depth).
constexpr int kDepth = 9;
constexpr std::size_t kLadderEvaluations = 19682;

void ladder(FactStore& store) {
  for (int i = 0; i < kDepth; ++i) {
    const std::string node = "N" + std::to_string(i);
    const std::string next = "N" + std::to_string(i + 1);
    store.vur.add_last(Rule{"s", "r", node, "pos", next, "empty", "empty", 0.9});
    store.vur.add_last(Rule{"a", "r", node, "pos", next, "pos", next, 0.8});
  }
  store.terminal_node.add_last(TerminalNode{"N" + std::to_string(kDepth)});
  store.hypotesis_node.add_last(HypotesisNode{"N0"});
}

void ladder(test::ConsultRig& rig) {
  ladder(rig.store);
}

struct RuleSet {
  std::vector<Rule> rules;
  std::vector<TerminalNode> terminals;
  std::vector<HypotesisNode> hypotheses;
  bool operator==(const RuleSet&) const = default;
};

RuleSet rule_set(const FactStore& store) {
  return {store.vur.snapshot(), store.terminal_node.snapshot(), store.hypotesis_node.snapshot()};
}

void expect_no_consultation_state(const FactStore& store) {
  EXPECT_TRUE(store.evidence.empty());
  EXPECT_TRUE(store.dbvur.empty());
  EXPECT_TRUE(store.tdbvur.empty());
  EXPECT_TRUE(store.infer_summary.empty());
  EXPECT_TRUE(store.adjustflag.empty());
  EXPECT_TRUE(store.danswer.empty());
  EXPECT_TRUE(store.varvalue.empty());
  EXPECT_TRUE(store.convstack.empty());
  EXPECT_TRUE(store.stackvalue.empty());
}

const std::string kBusyPrefix = " Идет поиск решения. Вычислено правил: ";

// The frames whose bottom line tells of the work, with the counts they show.
std::vector<std::size_t> busy_counts(const test::ConsultRig& rig) {
  std::vector<std::size_t> counts;
  for (std::size_t f = 0; f < rig.terminal.frames().size(); ++f) {
    const std::string row = rig.frame_row(f, 24);
    if (row.rfind(kBusyPrefix, 0) != 0) continue;
    const std::size_t count = std::stoul(row.substr(kBusyPrefix.size()));
    EXPECT_EQ(row, pad(kBusyPrefix + std::to_string(count), 66) + "прервать:ESC  ");
    counts.push_back(count);
  }
  return counts;
}

// The busy line adds frames of its own, so frames are found by what they show, not by the count
// of keys read before them.
std::optional<std::size_t> first_frame_with(const test::ConsultRig& rig, int row,
                                            const std::string& text) {
  for (std::size_t f = 0; f < rig.terminal.frames().size(); ++f)
    if (rig.frame_row(f, row) == text) return f;
  return std::nullopt;
}

// The stop question in its window over the consultation window and the layout behind it.
const std::string kStopQuestionRow =
    "║      ║  Прервать работу экспертной системы?   ┌───────┐               ║      ║";

TEST(ConsultationWatch, EscThenDaStopsWithTheRulesAsTheyWereAndNoConsultationState) {
  test::ConsultRig rig;
  ladder(rig);
  const RuleSet before = rule_set(rig.store);
  rig.type("Д");  // N9
  rig.terminal.push_while_busy(keys::kEsc);
  rig.keys(keys::kEnter);  // Да
  run_consultation(rig.ctx, stepping_clock(100ms));
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  EXPECT_EQ(rig.terminal.busy_keys_left(), 0u);
  EXPECT_TRUE(first_frame_with(rig, 11, kStopQuestionRow));
  EXPECT_EQ(rule_set(rig.store), before);
  expect_no_consultation_state(rig.store);
  // No result window was shown, and nothing of the stop is left on the screen.
  EXPECT_EQ(rig.row(11), test::window_row(11, ""));
  EXPECT_NE(rig.row(24).rfind(kBusyPrefix, 0), 0u);
  EXPECT_FALSE(rig.console.has_window(win::busy_line));
  EXPECT_FALSE(rig.console.has_window(win::stop_question));
}

// Going on after the question changes nothing in the result: every rule evaluation is made and
// recorded as without a watch.
TEST(ConsultationWatch, GoingOnAfterTheQuestionGivesTheSameConsultation) {
  test::ConsultRig unwatched;
  ladder(unwatched);
  unwatched.type("Д");
  unwatched.type("Д");  // ДАЛЬШЕ
  run_consultation(unwatched.ctx, stepping_clock(0ms));
  ASSERT_EQ(unwatched.store.danswer.size(), 1u);
  ASSERT_EQ(unwatched.store.infer_summary.size(), kLadderEvaluations);

  test::ConsultRig rig;
  ladder(rig);
  rig.type("Д");
  rig.terminal.push_while_busy(keys::kCtrlC);
  rig.keys(keys::kDown + keys::kEnter);  // Нет
  rig.type("Д");
  run_consultation(rig.ctx, stepping_clock(100ms));
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  EXPECT_EQ(rig.terminal.busy_keys_left(), 0u);
  EXPECT_EQ(rig.store.danswer.snapshot(), unwatched.store.danswer.snapshot());
  EXPECT_EQ(rig.store.infer_summary.snapshot(), unwatched.store.infer_summary.snapshot());
  EXPECT_EQ(rig.store.evidence.snapshot(), unwatched.store.evidence.snapshot());
  EXPECT_TRUE(rig.store.dbvur.empty());
}

TEST(ConsultationWatch, OnlyEscAndCtrlCAsk) {
  struct Case {
    const char* name;
    std::string busy_keys;
    bool asks;
  };
  const Case cases[] = {{"ESC", keys::kEsc, true},
                        {"Ctrl-C", keys::kCtrlC, true},
                        {"a letter", cp("Д"), false},
                        {"F1", keys::f(1), false},
                        {"ENTER", keys::kEnter, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ConsultRig rig;
    ladder(rig);
    rig.type("Д");
    rig.terminal.push_while_busy(c.busy_keys);
    // Да ends an asked question; otherwise the work completes and ДАЛЬШЕ ends the result.
    rig.keys(c.asks ? keys::kEnter : cp("Д"));
    run_consultation(rig.ctx, stepping_clock(100ms));
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
    EXPECT_EQ(rig.terminal.busy_keys_left(), 0u);
    EXPECT_EQ(rig.store.danswer.empty(), c.asks);
  }
}

TEST(ConsultationWatch, TheBottomLineTellsOfTheWorkOnlyAfterASecondWithoutAQuestion) {
  {
    // The clock stands still: the work never lasts a second, no key is looked for.
    test::ConsultRig rig;
    ladder(rig);
    rig.type("Д");
    rig.terminal.push_while_busy(keys::kEsc);
    rig.type("Д");
    run_consultation(rig.ctx, stepping_clock(0ms));
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
    EXPECT_EQ(rig.terminal.busy_keys_left(), 1u);
    EXPECT_EQ(rig.terminal.polls(), 0);
    EXPECT_TRUE(busy_counts(rig).empty());
    EXPECT_EQ(rig.store.danswer.size(), 1u);
  }
  test::ConsultRig rig;
  ladder(rig);
  rig.type("Д");
  rig.type("Д");
  run_consultation(rig.ctx, stepping_clock(100ms));
  const std::vector<std::size_t> counts = busy_counts(rig);
  ASSERT_GE(counts.size(), 2u);
  // A count grows by the engine's interval; a second of 100 ms steps passes before the first.
  EXPECT_GE(counts.front(), 10 * kProgressInterval);
  for (std::size_t i = 0; i < counts.size(); ++i) {
    EXPECT_EQ(counts[i] % kProgressInterval, 0u);
    EXPECT_LE(counts[i], kLadderEvaluations);
    if (i > 0) {
      EXPECT_GT(counts[i], counts[i - 1]);
    }
  }
  // At the result the line is gone, and so is its window.
  const auto result = first_frame_with(rig, 10, test::window_row(10, " N0"));
  ASSERT_TRUE(result);
  EXPECT_NE(rig.frame_row(*result, 24).rfind(kBusyPrefix, 0), 0u);
  EXPECT_FALSE(rig.console.has_window(win::busy_line));
}

// The ladder, a hypothesis with a question of its own, then the ladder again (answered, so it
// asks nothing): while the question is open the bottom line shows no work, and after it a new
// second passes before the line comes back.
TEST(ConsultationWatch, AQuestionTakesTheBusyLineAwayAndStartsANewSecond) {
  test::ConsultRig rig;
  ladder(rig);
  rig.simple("Потом", "Вопрос", 1.0);
  rig.terminals({"Вопрос"});
  rig.hypotheses({"Потом", "N0"});
  rig.type("ДДДДД");  // N9, Вопрос, ДАЛЬШЕ after each of the three results
  run_consultation(rig.ctx, stepping_clock(100ms));
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  const auto second_question = first_frame_with(rig, 3, test::window_row(3, " Вопрос"));
  ASSERT_TRUE(second_question);
  EXPECT_EQ(rig.frame_row(*second_question, 24), pad(""));

  std::vector<std::size_t> before, after;
  for (std::size_t f = 0; f < rig.terminal.frames().size(); ++f) {
    const std::string row = rig.frame_row(f, 24);
    if (row.rfind(kBusyPrefix, 0) != 0) continue;
    (f < *second_question ? before : after).push_back(std::stoul(row.substr(kBusyPrefix.size())));
  }
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(after.empty());
  // The count goes on over the hypotheses; ten steps of 100 ms pass first.
  const std::size_t first_ladder = kLadderEvaluations / kProgressInterval * kProgressInterval;
  EXPECT_GE(after.front(), first_ladder + 9 * kProgressInterval);
}

TEST(ConsultationWatch, CountsRuleEvaluationsOverEveryHypothesis) {
  test::Rig rig;
  ConsultationWatch watch(rig.console, stepping_clock(0ms));
  for (std::size_t count : {256, 512, 768}) watch.progress(count);
  EXPECT_EQ(watch.rule_evaluations(), 768u);
  // The next hypotheses: the engine counts from the start again each time.
  watch.progress(256);
  EXPECT_EQ(watch.rule_evaluations(), 768u + 256u);
  for (std::size_t count : {256, 512}) watch.progress(count);
  EXPECT_EQ(watch.rule_evaluations(), 768u + 256u + 512u);
}

TEST(ConsultationWatch, PastTheMemoryLimitTheConsultationStopsWithAMessage) {
  struct Case {
    const char* name;
    WatchSettings settings;
  };
  auto failing = stepping_clock(100ms);
  failing.memory_use = []() -> MemoryUse { throw std::bad_alloc(); };
  const Case cases[] = {
      {"resident", stepping_clock(100ms, {2000, 10}, {1000, 0})},
      {"address space", stepping_clock(100ms, {10, 2000}, {0, 1000})},
      {"an allocation fails", failing},
  };
  const std::string left = "║" + pad("", 17);
  const std::string right = pad("", 17) + "║";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ConsultRig rig;
    ladder(rig);
    const RuleSet before = rule_set(rig.store);
    rig.type("Д");
    rig.keys(keys::kEnter);
    run_consultation(rig.ctx, c.settings);
    EXPECT_EQ(rig.terminal.keys_left(), 0u);
    EXPECT_EQ(rule_set(rig.store), before);
    expect_no_consultation_state(rig.store);
    const auto message =
        first_frame_with(rig, 10, left + "║ Работа экспертной системы прервана:      ║" + right);
    ASSERT_TRUE(message);
    EXPECT_EQ(rig.frame_row(*message, 11),
              left + "║ для поиска решения не хватает памяти.    ║" + right);
    EXPECT_EQ(rig.frame_row(*message, 12),
              left + "║ Правила в памяти остались без изменений. ║" + right);
  }
  // Under the limit nothing happens.
  test::ConsultRig rig;
  ladder(rig);
  rig.type("Д");
  rig.type("Д");
  run_consultation(rig.ctx, stepping_clock(100ms, {999, 999}, {1000, 1000}));
  EXPECT_EQ(rig.terminal.keys_left(), 0u);
  EXPECT_EQ(rig.store.danswer.size(), 1u);
}

// The terminal goes away during the work: its exception passes on, and the store holds the rules
// as the consultation found them, ready to be rescued.
TEST(ConsultationWatch, AClosedTerminalEndsTheWorkWithoutConsultationState) {
  struct Closed {};
  struct ClosingTerminal : ScriptedTerminal {
    int checks = 0;
    void check_closed() override {
      if (++checks == 3) throw Closed{};
    }
  };
  ClosingTerminal terminal;
  Console console(terminal);
  FactStore store;
  Context ctx{console, store, {}};
  create_layout(console);
  ladder(store);
  const std::vector<Rule> rules = store.vur.snapshot();
  terminal.type("Д");
  EXPECT_THROW(run_consultation(ctx, stepping_clock(100ms)), Closed);
  EXPECT_EQ(terminal.checks, 3);
  EXPECT_EQ(store.vur.snapshot(), rules);
  expect_no_consultation_state(store);
}

}  // namespace
}  // namespace vur
