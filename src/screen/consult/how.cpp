/*
 * Turns a result-menu choice into text on the console: whether the store has rule summaries for
 * the node decides between one block per rule application and the lines of the user's own answer.
 */
#include "screen/consult/how.h"

namespace vur {

namespace {

void explain_derived(Console& console, const std::string& node,
                     const std::vector<std::pair<Rule, double>>& summaries) {
  console.clear_window();
  console.write_line(how_heading());
  console.new_line();
  for (const auto& [rule, value] : summaries) {
    const ExplanationText text = how_application_text(node, rule, value);
    for (const std::string& line : text.lines) console.write_line(line);
    // An incomplete text keeps the lines it has but gets no wait for ENTER; the next block follows
    // directly.
    if (!text.complete) continue;
    console.new_line();
    console.read_line();
  }
}

}  // namespace

bool how(Context& ctx, const ResultAction& action) {
  if (action.choice == ResultChoice::next) return true;
  const auto summaries = rule_summaries_for(ctx.store, action.node);
  if (!summaries.empty()) {
    explain_derived(ctx.console, action.node, summaries);
  } else {
    for (const std::string& line : how_answer_lines(ctx.store, action.node))
      ctx.console.write_line(line);
  }
  return false;
}

}  // namespace vur
