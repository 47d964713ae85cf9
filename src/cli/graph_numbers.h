// The graph ids of a rule network: numbers after a letter, made on a text's first appearance, so
// that no text ever stands where DOT expects an id. Node texts are numbered in the order of the
// hypotheses, the terminal nodes, then the rules (conclusion, first premise, second premise);
// expressions in the order of the relational rules; definitions by the first of each name.
//
// Thread safety: built on one thread (with helpers of its own); once built, every const member
// may be called from several threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/kb/fact_store.h"
#include "engine/kb/rule_kind.h"
#include "engine/kb/text.h"

namespace vur {

// The numbers of one rule.
struct GraphRule {
  std::uint32_t conclusion = 0;
  std::uint32_t premise1 = 0;  // an expression's number for a relational rule
  std::uint32_t premise2 = 0;  // AND and OR rules only
};

class GraphNumbers {
 public:
  // Points into the records of the store, which must stay as they are while this is used.
  explicit GraphNumbers(const FactStore& store);
  ~GraphNumbers();

  // By number less one.
  std::span<const Text> node_texts() const { return node_texts_; }
  bool hypothesis(std::uint32_t node) const { return hypothesis_[node - 1]; }
  bool terminal(std::uint32_t node) const { return terminal_[node - 1]; }
  std::span<const std::string_view> expression_texts() const { return expression_texts_; }
  // The first definition of each name, the one the evaluation uses.
  std::span<const Define* const> definitions() const { return definitions_; }
  // 0 for a name that no definition has.
  std::uint32_t definition_number(std::string_view name) const;
  // By position in the rule table.
  std::span<const GraphRule> rules() const { return rules_; }
  // None for a rule of an unknown kind, which takes no part.
  std::optional<ChainedKind> kind(std::size_t position) const {
    if (kinds_[position] == kNoKind) return std::nullopt;
    return static_cast<ChainedKind>(kinds_[position]);
  }

 private:
  class Numbering;
  class TextNumbers;
  void find_rule_ids(const RuleIndex& index);
  void number_declared_nodes(const FactStore& store, const RuleIndex& index, Numbering& numbering);
  void number_rule_nodes(const FactStore& store, const RuleIndex& index, Numbering& numbering);
  std::vector<std::uint32_t> number_expressions(const FactStore& store);
  void number_definitions(const FactStore& store);

  std::vector<Text> node_texts_;  // borrowed from the store: a word each
  std::vector<bool> hypothesis_;
  std::vector<bool> terminal_;
  std::vector<std::string_view> expression_texts_;
  std::vector<const Define*> definitions_;
  std::unique_ptr<TextNumbers> definition_numbers_;
  std::vector<GraphRule> rules_;
  static constexpr std::uint8_t kNoKind = 0xFF;
  std::vector<std::uint8_t> kinds_;  // ChainedKind by position, kNoKind for none
};

}  // namespace vur
