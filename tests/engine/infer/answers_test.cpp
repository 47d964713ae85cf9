/*
 * Checks what one answer to a question does to the fact store. A yes, a no or a certainty factor
 * is returned as a number and recorded at the front of the evidence, and the working rule stack
 * dbvur is refilled from tdbvur. WHY returns no value and leaves the evidence, the emptied stack
 * and the mark as they were. The refill depends on the mark in adjustflag, which the last test
 * checks on its own.
 */
#include "engine/infer/answers.h"

#include <gtest/gtest.h>

#include "scripted_io.h"

namespace vur {
namespace {

Rule simple_rule(const std::string& conclusion, const std::string& premise) {
  return Rule{"s", "r", conclusion, "pos", premise, kEmpty, kEmpty, 0.5};
}

// The state after WHY steps on a question three rules deep: dbvur emptied, the mark set.
FactStore after_three_why_steps() {
  FactStore store;
  for (const Rule& r : {simple_rule("H", "X"), simple_rule("X", "Y"), simple_rule("Y", "T")})
    store.tdbvur.add_first(r);
  store.adjustflag.add_last(AdjustFlag{});
  // The older record makes the front position of the new one visible, and lets the WHY case show
  // that nothing was added.
  store.evidence.add_first(Evidence{"old", 0.1});
  return store;
}

TEST(ProcessAnswer, EachAnswer) {
  struct Case {
    NodeAnswer answer;
    std::optional<double> certainty;  // also the evidence recorded at the front
  };
  const Case cases[] = {
      {test::yes(), 1.0}, {test::no(), -1.0},          {test::cf(-0.25), -0.25},
      {test::cf(0), 0.0}, {test::why(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer.kind));
    FactStore store = after_three_why_steps();
    test::ScriptedIo io;
    EXPECT_EQ(process_answer(store, io, "T", c.answer), c.certainty);
    if (c.certainty) {
      EXPECT_EQ(store.evidence.front(), (Evidence{"T", *c.certainty}));
      EXPECT_EQ(store.dbvur.snapshot(), store.tdbvur.snapshot());
      EXPECT_TRUE(store.adjustflag.empty());
    } else {
      EXPECT_EQ(store.evidence.size(), 1u);
      EXPECT_TRUE(store.dbvur.empty());
      EXPECT_EQ(store.adjustflag.size(), 1u);
    }
  }
}

TEST(ProcessAnswer, RestoringACompleteStackChangesNothing) {
  FactStore store;
  store.dbvur.add_first(simple_rule("H", "T"));
  store.tdbvur.add_first(simple_rule("H", "X"));  // differs on purpose: no mark, no rebuild
  restore_rule_stack(store);
  EXPECT_EQ(store.dbvur.front().premise1, "T");
  mark_rule_stack_adjusted(store);
  // Marking twice still leaves a single record in the table.
  mark_rule_stack_adjusted(store);
  EXPECT_EQ(store.adjustflag.size(), 1u);
  restore_rule_stack(store);
  EXPECT_EQ(store.dbvur.snapshot(), store.tdbvur.snapshot());
}

}  // namespace
}  // namespace vur
