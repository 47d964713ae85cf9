// The line consultation looks at the memory in use as the chaining goes, and stops it past its
// limit instead of letting the process grow until an allocation fails.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/consult_line_io.h"
#include "engine/infer/consultation.h"
#include "support/files.h"

namespace vur::cli {
namespace {

// A ladder of shared premises: each level is evaluated twice per use of the level above, so a few
// levels make thousands of rule evaluations and many progress calls.
FactStore ladder(int levels) {
  FactStore store;
  for (int i = 0; i < levels; ++i) {
    const std::string node = "N" + std::to_string(i), next = "N" + std::to_string(i + 1);
    store.vur.add_last(Rule{"s", "r", node, "pos", next, kEmpty, kEmpty, 0.9});
    store.vur.add_last(Rule{"a", "r", node, "pos", next, "pos", next, 0.8});
  }
  store.terminal_node.add_last({"N" + std::to_string(levels)});
  store.hypotesis_node.add_last({"N0"});
  return store;
}

TEST(LineConsultationMemory, PastTheLimitTheConsultationStopsAndLeavesNoScratch) {
  FactStore store = ladder(10);
  AnswersFile answers(test::cp("N10 = да\n"), store);
  std::istringstream in;
  std::ostringstream prompts;
  LineConsultationIo io(answers, in, prompts, false, MemoryLimit{1, 0});
  EXPECT_THROW(evaluate_hypotheses(store, io), MemoryExhausted);
  EXPECT_TRUE(store.infer_summary.empty());
  EXPECT_TRUE(store.evidence.empty());

  // Without a limit the same consultation runs to its end.
  FactStore again = ladder(10);
  AnswersFile answers_again(test::cp("N10 = да\n"), again);
  LineConsultationIo unlimited(answers_again, in, prompts, false, MemoryLimit{});
  const auto values = evaluate_hypotheses(again, unlimited);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_TRUE(values[0].has_value());
}

}  // namespace
}  // namespace vur::cli
