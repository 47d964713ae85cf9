// Rule sets for the consultation benchmarks, and the plain walk they are measured against.
#pragma once

#include <vector>

#include "engine/kb/fact_store.h"

namespace vur::bench {

// rules/2 terminal nodes T<i>, each under a simple rule F<i> <- T<i>, joined pairwise by AND rules
// into a balanced tree under one hypothesis H: every terminal node is asked once.
// Returns the number of questions.
int fill_tree(FactStore& store, int rules);
// H <- N1 <- ... <- T: one question, rules deep.
int fill_chain(FactStore& store, int rules);

// The same rule graph over integer ids: each node with the rules that conclude it, each rule with
// its premises. walk() is a depth-first evaluation of every hypothesis, every terminal node taken
// as answered yes once, rule values folded with the certainty-factor combination: what a
// consultation does less the texts, the tables and the questions.
class IdRuleGraph {
 public:
  explicit IdRuleGraph(const FactStore& store);
  double walk() const;

 private:
  struct IdRule {
    char kind;
    bool negated1, negated2;
    int premise1, premise2;
    double certainty;
  };
  double node_value(int node, std::vector<double>& answers) const;

  std::vector<std::vector<IdRule>> rules_by_conclusion_;
  std::vector<bool> terminal_;
  std::vector<int> hypotheses_;
};

}  // namespace vur::bench
