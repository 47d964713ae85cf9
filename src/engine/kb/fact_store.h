// The fact store: everything the screen program knows, in 13 ordered tables (saved in their fixed
// kind order): the rule tables, which the user edits, and the tables of the one consultation the
// screen runs over them. Not for sharing between threads: its indexes are caches built on use.
// The rule copies a consultation leaves in dbvur, tdbvur and infer_summary borrow the texts of the
// rule table (Text::borrowed): rules are removed only together with the consultation state, as
// clear_knowledge_base does, and a copy of the store copies both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/kb/records.h"
#include "engine/kb/rule_index.h"
#include "engine/kb/rule_set.h"
#include "engine/kb/table.h"

namespace vur {

class FactStore : public RuleTables, public ConsultationTables {
 public:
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
  // The rule tables with their index, for a consultation over them.
  RuleSetView rule_set_view() const { return {*this, rule_index()}; }

 private:
  mutable IndexCache<std::unordered_map<std::string, std::vector<const Rule*>>> rule_index_;
  // Valid when its version is the rule table's and node_index_terminals_ the terminal table's.
  mutable IndexCache<RuleIndex> node_index_;
  mutable std::uint64_t node_index_terminals_ = 0;
};

}  // namespace vur
