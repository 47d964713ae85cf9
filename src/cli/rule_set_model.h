// The rule set of one file as the check sees it: the facts as the loader read them, the line of
// every record, and the rules with their nodes as ids of the engine's rule index. Texts are the
// loader's own; nothing is copied.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/check_condition.h"
#include "engine/kb/fact_store.h"
#include "engine/kb/line_notes.h"
#include "engine/kb/rule_index.h"
#include "engine/kb/rule_terms.h"

namespace vur::cli {

// A rule's kind as the check tells them apart.
enum class RuleShape : std::uint8_t {
  simple,
  conjunction,
  disjunction,
  relational,   // evaluated: its second premise and polarity are "empty"
  passed_over,  // relational with a second premise or polarity: the chaining never uses it
  unknown,      // a kind the chaining does not know
};

inline bool has_node_premises(RuleShape s) {
  return s == RuleShape::simple || s == RuleShape::conjunction || s == RuleShape::disjunction;
}
inline bool has_two_premises(RuleShape s) {
  return s == RuleShape::conjunction || s == RuleShape::disjunction;
}
// What the chaining makes of the record's kind and fields.
RuleShape rule_shape(const Rule& rule);

// One record of the rule table.
struct CheckedRule {
  const Rule* rule = nullptr;
  NodeId conclusion = kNoNode;  // kNoNode for a rule of an unknown kind
  NodeId premise1 = kNoNode;    // simple, AND and OR rules only
  NodeId premise2 = kNoNode;    // AND and OR rules only
  std::uint32_t line = 0;
  RuleShape shape = RuleShape::unknown;
  // The rule's flags as the chaining reads them; unknown for a rule the chaining never uses.
  Polarity polarity1 = Polarity::unknown;
  Polarity polarity2 = Polarity::unknown;
  Reversibility reversibility = Reversibility::unknown;
  // It can give a value as the file means it: a kind, polarities and reversibility the chaining
  // knows, a certainty in [0, 1] and premises that can get a value. The checks of how rules
  // combine look at these rules only; every other one has a finding of its own.
  bool usable = false;
};

// What is known of one node; lines are 0 when it never stood so.
struct NodeUse {
  std::uint32_t first_line = 0;  // first line that names it as a node of any sort
  std::uint32_t terminal_line = 0;
  std::uint32_t hypothesis_line = 0;
  std::uint32_t hypothesis_records = 0;
  std::uint8_t first_field = 0;  // where on its first line: 0 conclusion or fact, 1, 2 premise
  bool concluded = false;        // some rule that can give a value concludes it
  bool premise = false;          // some rule uses it as a premise
};

inline bool asked_or_concluded(const NodeUse& use) {
  return use.concluded || use.terminal_line != 0;
}

// The places [first, last) in RuleSetModel::rules, as a range of numbers.
struct RulePlaces {
  struct iterator {
    std::uint32_t at = 0;
    std::uint32_t operator*() const { return at; }
    iterator& operator++() {
      ++at;
      return *this;
    }
    bool operator==(const iterator&) const = default;
  };
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  iterator begin() const { return {first}; }
  iterator end() const { return {last}; }
  std::size_t size() const { return last - first; }
};

// Not safe to use from several threads while it is built; read-only use afterwards is.
class RuleSetModel {
 public:
  FactStore store;
  LineNotes notes;
  // One per record of store.vur: those of each conclusion side by side in table order, the
  // conclusions in the order of their ids, then the rules of unknown kinds in table order. A
  // check that goes through the rules of each conclusion reads them one after another.
  std::vector<CheckedRule> rules;
  std::vector<NodeUse> nodes;  // by node id

  // The places in rules of the rules that conclude node n, in table order.
  RulePlaces rules_of(NodeId n) const { return {conclusion_first_[n], conclusion_first_[n + 1]}; }

  // parts + 1 bounds of node ranges [bounds[i], bounds[i + 1]) with about as many rules each,
  // from 0 to size(): parts of the checks per conclusion that take about as long.
  std::vector<NodeId> parts_by_rules(std::size_t parts) const;

  // Pre: store and notes hold what the loader read. Builds the rule index (when the store has
  // none yet), then resolves every rule and node. While it runs, another thread may read the
  // store and the notes.
  void build();

  const RuleIndex& index() const { return store.rule_index(); }
  std::string_view text(NodeId node) const {
    return node < indexed_ ? index().text(node).view() : extra_texts_[node - indexed_];
  }
  std::size_t size() const { return nodes.size(); }
  // The node of a text, kNoNode when the text names none.
  NodeId find(std::string_view text) const;
  // Node ids in the order in which the file first names them.
  std::vector<NodeId> in_file_order() const;
  // The condition of a usable relational rule (by its place in rules) when it has the form of
  // check_condition.h, else none: read once, for the checks that compare conditions and for the
  // texts of what they find.
  std::optional<Condition> condition(std::uint32_t rule) const;

 private:
  // A node that the rule index does not hold: a hypothesis that nothing concludes or asks, or
  // the conclusion of a rule the chaining passes over.
  NodeId extra_node(std::string_view text);
  void first_named(NodeId node, std::uint32_t line, std::uint8_t field);

  // The records of rules, each conclusion's rules together, from the index and the rules it
  // leaves out.
  void place_rules();

  void read_conditions();

  // A condition kept in few bytes: its variable is one of a few names.
  struct KeptCondition {
    double low;
    double high;
    std::uint32_t variable;  // into condition_variables_
    bool low_closed;
    bool high_closed;
  };
  // Each usable relational rule's place in the table and in rules, by the former, while the
  // model is built.
  struct RelationalPlace {
    std::uint32_t position;
    std::uint32_t place;
    const Rule* rule;
  };
  std::vector<RelationalPlace> relational_places_;
  std::vector<std::uint32_t> condition_rules_;  // the rules that have one, in order
  std::vector<KeptCondition> conditions_;       // beside them
  std::vector<std::string> condition_variables_;
  std::size_t indexed_ = 0;
  // rules[conclusion_first_[n] .. conclusion_first_[n + 1]) conclude node n.
  std::vector<std::uint32_t> conclusion_first_;
  std::vector<std::string_view> extra_texts_;
  std::unordered_map<std::string_view, NodeId> extra_ids_;
};

}  // namespace vur::cli
