/*
 * A consultation keeps its rule stack twice: tdbvur whole, dbvur as the copy that WHY steps use
 * up. Each WHY step shortens dbvur by one explained rule and sets adjustflag. The next real
 * answer, or the end of the offers after a formula, refills it from tdbvur.
 */
#include "engine/infer/answers.h"

namespace vur {

std::optional<double> process_answer(ConsultationTables& store, ConsultationIo& io,
                                     std::string_view node, const NodeAnswer& answer) {
  double certainty = 0;
  switch (answer.kind) {
    case Answer::why:
      why_step(store, io);
      return std::nullopt;
    case Answer::yes:
      certainty = 1.0;
      break;
    case Answer::no:
      certainty = -1.0;
      break;
    case Answer::certainty:
      certainty = answer.certainty;
      break;
  }
  restore_rule_stack(store);
  // ConsultationRun::answer counts on this being the only change to evidence; after further
  // changes it would read all records again.
  store.evidence.add_first(Evidence{std::string(node), certainty});
  return certainty;
}

void why_step(ConsultationTables& store, ConsultationIo& io) {
  Table<Rule>& stack = store.dbvur;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    // A copy, because the removal below takes the record out of the table.
    const Rule rule = stack[i];
    if (!io.explain_rule(rule)) continue;
    stack.remove_first_equal(rule);
    mark_rule_stack_adjusted(store);
    return;
  }
}

void restore_rule_stack(ConsultationTables& store) {
  // Without a WHY step dbvur is still complete, so the copying is skipped.
  if (store.adjustflag.empty()) return;
  store.adjustflag.remove_all();
  store.dbvur.remove_all();
  for (const Rule& rule : store.tdbvur) store.dbvur.add_last(rule);
}

void mark_rule_stack_adjusted(ConsultationTables& store) {
  if (store.adjustflag.empty()) store.adjustflag.add_last(AdjustFlag{});
}

void confirm_formula_questions(ConsultationTables& store, ConsultationIo& io, std::string_view node,
                               double certainty) {
  while (io.after_formula(node, certainty) == FormulaChoice::why) why_step(store, io);
  restore_rule_stack(store);
}

}  // namespace vur
