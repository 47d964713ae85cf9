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
#include "engine/kb/rul_kinds.h"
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

  // The hashes of the node texts of the rule and terminal tables as they are now (a loader's,
  // made beside the reading), for the next build of the index; any change of either table
  // before that build makes them unused.
  void keep_node_text_hashes(NodeTextHashes hashes);
  // Those hashes while they still stand for the two tables, else none; the store keeps none.
  NodeTextHashes take_node_text_hashes();

 private:
  mutable IndexCache<std::unordered_map<std::string, std::vector<const Rule*>>> rule_index_;
  // Valid when its version is the rule table's and node_index_terminals_ the terminal table's.
  mutable IndexCache<RuleIndex> node_index_;
  mutable std::uint64_t node_index_terminals_ = 0;
  struct KeptHashes {
    NodeTextHashes hashes;
    std::uint64_t rules_version = IndexCache<RuleIndex>::kStale;
    std::uint64_t terminals_version = IndexCache<RuleIndex>::kStale;
  };
  // Given up by the build that uses them.
  mutable KeptHashes kept_hashes_;
};

// Calls visit(kind, table) for the 13 tables of a fact store in kind order (the order of a rule
// file), table being a pointer to the member: store.*table is the table of any store.
template <class Visit>
void for_each_table(Visit&& visit) {
  using rul::Kind;
  visit(Kind::adjustflag, &FactStore::adjustflag);
  visit(Kind::convstack, &FactStore::convstack);
  visit(Kind::danswer, &FactStore::danswer);
  visit(Kind::dbvur, &FactStore::dbvur);
  visit(Kind::define, &FactStore::define);
  visit(Kind::evidence, &FactStore::evidence);
  visit(Kind::hypotesis_node, &FactStore::hypotesis_node);
  visit(Kind::vur, &FactStore::vur);
  visit(Kind::infer_summary, &FactStore::infer_summary);
  visit(Kind::stackvalue, &FactStore::stackvalue);
  visit(Kind::tdbvur, &FactStore::tdbvur);
  visit(Kind::terminal_node, &FactStore::terminal_node);
  visit(Kind::varvalue, &FactStore::varvalue);
}

}  // namespace vur
