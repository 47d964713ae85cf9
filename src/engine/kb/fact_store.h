// The fact store: everything the shell knows, in 13 ordered tables in their fixed kind order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/kb/records.h"
#include "engine/kb/rule_index.h"
#include "engine/kb/table.h"

namespace vur {

class FactStore {
 public:
  Table<AdjustFlag> adjustflag;
  Table<ConvStack> convstack;
  Table<Danswer> danswer;
  Table<Rule> dbvur;
  KeyedTable<Define, &Define::variable> define;
  KeyedTable<Evidence, &Evidence::node> evidence;
  Table<HypotesisNode> hypotesis_node;
  Table<Rule> vur;
  Table<InferSummary> infer_summary;
  Table<StackValue> stackvalue;
  Table<Rule> tdbvur;
  Table<TerminalNode> terminal_node;
  KeyedTable<VarValue, &VarValue::variable> varvalue;

  // evidence, dbvur, tdbvur, infer_summary, adjustflag, danswer, varvalue, in this order.
  void clear_consultation_state();
  // convstack and stackvalue.
  void clear_formula_stacks();
  // Everything: the consultation state, then vur, terminal_node, hypotesis_node, define, then the
  // formula stacks.
  void clear_knowledge_base();

  // Moves every record of other to the end of its table here, in file order; other is left empty.
  void append(FactStore&& other);

  bool empty() const;
  // No rules, nodes or definitions.
  bool rule_set_empty() const;

  // The rules of a kind whose conclusion equals the node, in table order. Served by an index that
  // is rebuilt only when the rule table has changed.
  const std::vector<const Rule*>& rules_for(const std::string& kind,
                                            const std::string& conclusion) const;
  bool is_terminal(std::string_view node) const;
  // The rules and terminal nodes by node id, rebuilt only when either table has changed.
  const RuleIndex& rule_index() const;

 private:
  mutable IndexCache<std::unordered_map<std::string, std::vector<const Rule*>>> rule_index_;
  // Valid when its version is the rule table's and node_index_terminals_ the terminal table's.
  mutable IndexCache<RuleIndex> node_index_;
  mutable std::uint64_t node_index_terminals_ = 0;
};

}  // namespace vur
