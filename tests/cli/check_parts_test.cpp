// A rule set large enough that the checks cut their work into parts on several threads gives
// the findings, in the order, that the same checks give on one processor, where nothing is cut.
#include <gtest/gtest.h>
#include <sched.h>

#include <string>

#include "cli/check_rule_set.h"

namespace vur::cli {
namespace {

// Groups of facts with a finding of each frequent kind: a repeated rule, a typo of a node, a
// premise nothing concludes, an unused fact, overlapping conditions, the same premises twice,
// a formula with a number glued to a name. Every group names nodes of its own, so that the
// nodes, as the rules, are some tens of thousands.
std::string large_rule_set(int groups) {
  std::string text;
  for (int i = 0; i < groups; ++i) {
    const std::string n = " " + std::to_string(i) + "\"";
    text += "terminal_node(\"кашель" + n + ")\n";
    text += "terminal_node(\"насморк" + n + ")\n";
    text += "hypotesis_node(\"грипп" + n + ")\n";
    text += "vur(\"s\",\"д\",\"грипп" + n + ",\"pos\",\"кашель" + n + ",\"empty\",\"empty\",0.8)\n";
    text += "vur(\"s\",\"д\",\"грипп" + n + ",\"pos\",\"кашель" + n + ",\"empty\",\"empty\",0.8)\n";
    text += "vur(\"s\",\"н\",\"грипп" + n + ",\"pos\",\"кашель" + n + ",\"empty\",\"empty\",0.3)\n";
    text += "vur(\"s\",\"д\",\"грипп" + n + ",\"pos\",\"кашeль" + n + ",\"empty\",\"empty\",0.5)\n";
    text +=
        "vur(\"a\",\"д\",\"грипп" + n + ",\"pos\",\"кашель" + n + ",\"pos\",\"жар" + n + ",0.7)\n";
    text += "vur(\"f\",\"д\",\"грипп" + n + ",\"pos\",\"t" + std::to_string(i) +
            " > 1\",\"empty\",\"empty\",0.4)\n";
    text += "vur(\"f\",\"д\",\"грипп" + n + ",\"pos\",\"t" + std::to_string(i) +
            " >= 0.5\",\"empty\",\"empty\",0.4)\n";
    text += "define(\"m" + std::to_string(i) + "\",\"2x\")\n";
  }
  return text;
}

Findings check_on_one_processor(const std::string& text) {
  cpu_set_t all;
  CPU_ZERO(&all);
  EXPECT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  Findings found = check_rule_bytes(text);
  EXPECT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  return found;
}

TEST(CheckParts, ALargeRuleSetGivesTheFindingsOfOneProcessor) {
  constexpr int kGroups = 8000;  // 56,000 rules and 40,000 nodes
  const std::string text = large_rule_set(kGroups);
  const Findings alone = check_on_one_processor(text);
  const Findings in_parts = check_rule_bytes(text);
  // Each group gives its own findings: none is lost to or doubled by a part's edge.
  ASSERT_GE(alone.size(), 6u * kGroups);
  ASSERT_EQ(in_parts.size(), alone.size());
  for (std::size_t i = 0; i < alone.size(); ++i)
    ASSERT_EQ(in_parts[i], alone[i]) << "finding " << i << " of " << alone.size();
}

}  // namespace
}  // namespace vur::cli
