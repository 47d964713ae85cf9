// The two halves of what the shell knows: the rule tables (rules, terminal nodes, hypotheses,
// definitions), which a consultation only reads, and the tables a consultation writes (its
// evidence, rule stacks, summary, answers, variable values and formula stacks).
//
// A RuleSet is the rule tables with their index, built once and never changed afterwards: any
// number of threads may read one at the same time (every member function is const and touches
// nothing mutable). ConsultationTables belong to one consultation, driven by one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/kb/records.h"
#include "engine/kb/rule_index.h"
#include "engine/kb/table.h"

namespace vur {

struct RuleTables {
  Table<Rule> vur;
  Table<TerminalNode> terminal_node;
  Table<HypotesisNode> hypotesis_node;
  KeyedTable<Define, &Define::variable> define;
};

struct ConsultationTables {
  Table<AdjustFlag> adjustflag;
  Table<ConvStack> convstack;
  Table<Danswer> danswer;
  Table<Rule> dbvur;
  KeyedTable<Evidence, &Evidence::node> evidence;
  Table<InferSummary> infer_summary;
  Table<StackValue> stackvalue;
  Table<Rule> tdbvur;
  KeyedTable<VarValue, &VarValue::variable> varvalue;

  // evidence, dbvur, tdbvur, infer_summary, adjustflag, danswer, varvalue, in this order.
  void clear_consultation_state();
  // convstack and stackvalue.
  void clear_formula_stacks();
  // The bytes the records hold (records and the texts they own; texts shared with a rule set
  // count as their handles only).
  std::size_t record_bytes() const;
  // The same without reading the texts: a cheap bound for limits checked often.
  std::size_t estimated_bytes() const;

 private:
  // The records themselves, without the texts they own.
  std::size_t handle_bytes() const;
};

// What a consultation reads: the rule tables and the index built over them, which must not change
// while it runs.
struct RuleSetView {
  const RuleTables& tables;
  const RuleIndex& index;
};

class RuleSet {
 public:
  // Takes the tables over and builds the index (and every lookup over the definitions), from
  // the hashes of their node texts when these are given (see NodeTextHashes).
  explicit RuleSet(RuleTables tables, NodeTextHashes hashes = {});
  RuleSet(const RuleSet&) = delete;
  RuleSet& operator=(const RuleSet&) = delete;

  const RuleTables& tables() const { return tables_; }
  const RuleIndex& index() const { return index_; }
  RuleSetView view() const { return {tables_, index_}; }

 private:
  RuleTables tables_;
  RuleIndex index_;
};

}  // namespace vur
