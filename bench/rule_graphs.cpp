/*
 * Builds synthetic rule sets, a binary tree and a chain, and evaluates a rule set with plain
 * integer ids instead of texts. The constructor numbers every node text and groups the rules by
 * conclusion, after which the store is no longer needed. A walk then values each hypothesis in
 * turn, sharing one vector of terminal answers between them.
 */
#include "rule_graphs.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace vur::bench {

namespace {

std::string node(const char* prefix, int i) {
  return prefix + std::to_string(i);
}

// Merges two certainties for the same node, keeping the result within -1 to 1. Agreeing signs
// reinforce: 0.5 and 0.5 give 0.75, -0.5 and -0.5 give -0.75. Opposite signs weaken each other:
// 0.8 and -0.5 give 0.3 / (1 - 0.5) = 0.6.
double combine(double a, double b) {
  if (a >= 0 && b >= 0) return a + b - a * b;
  if (a <= 0 && b <= 0) return a + b + a * b;
  return (a + b) / (1 - std::min(a < 0 ? -a : a, b < 0 ? -b : b));
}

}  // namespace

// Needs rules of at least 2, so that there is a terminal to build on. With 10 there are 5
// terminals and 5 leaf rules, 4 AND rules joining them in pairs, and 1 rule for H: 10 in all. An
// odd count yields one rule fewer than asked.
int fill_tree(FactStore& store, int rules) {
  const int terminals = rules / 2;
  std::vector<std::string> level;
  for (int i = 0; i < terminals; ++i) {
    store.terminal_node.add_last(TerminalNode{node("T", i)});
    store.vur.add_last(Rule{"s", "r", node("F", i), "pos", node("T", i), kEmpty, kEmpty, 0.9});
    level.push_back(node("F", i));
  }
  int next = 0;
  while (level.size() > 1) {
    std::vector<std::string> up;
    for (std::size_t i = 0; i + 1 < level.size(); i += 2) {
      up.push_back(node("M", next++));
      store.vur.add_last(Rule{"a", "r", up.back(), "pos", level[i], "pos", level[i + 1], 0.95});
    }
    // An unpaired node moves up unchanged: F0 to F4 become M0, M1, F4, then M2, F4, then M3.
    if (level.size() % 2 == 1) up.push_back(level.back());
    level.swap(up);
  }
  store.vur.add_last(Rule{"s", "r", "H", "pos", level.front(), kEmpty, kEmpty, 0.8});
  store.hypotesis_node.add_last(HypotesisNode{"H"});
  return terminals;
}

// With 3 rules the chain is H from N1, N1 from N2, N2 from T; with 1 it is H from T directly.
int fill_chain(FactStore& store, int rules) {
  for (int i = 0; i < rules; ++i)
    store.vur.add_last(Rule{"s", "r", i == 0 ? "H" : node("N", i), "pos",
                            i + 1 == rules ? "T" : node("N", i + 1), kEmpty, kEmpty, 1.0});
  store.terminal_node.add_last(TerminalNode{"T"});
  store.hypotesis_node.add_last(HypotesisNode{"H"});
  return 1;
}

IdRuleGraph::IdRuleGraph(const FactStore& store) {
  std::unordered_map<std::string_view, int> ids;  // views of the store's texts
  auto id = [&](std::string_view text) {
    // The next id is the map's size before insertion. Both vectors grow with each new id, so an id
    // is always a valid index into them.
    auto [it, fresh] = ids.emplace(text, static_cast<int>(ids.size()));
    if (fresh) {
      rules_by_conclusion_.emplace_back();
      terminal_.push_back(false);
    }
    return it->second;
  };
  for (const TerminalNode& t : store.terminal_node) terminal_[id(t.text)] = true;
  for (const HypotesisNode& h : store.hypotesis_node) hypotheses_.push_back(id(h.text));
  for (const Rule& r : store.vur) {
    // A second premise of -1 marks a rule with one premise; node_value tests for it before
    // pushing.
    IdRule rule{r.kind[0],
                r.polarity1 == "neg",
                r.polarity2 == "neg",
                id(r.premise1),
                r.premise2 == kEmpty ? -1 : id(r.premise2),
                r.certainty};
    rules_by_conclusion_[id(r.conclusion)].push_back(rule);
  }
}

// Depth-first on an explicit stack, as the chaining itself runs, so that a chain of any depth fits.
double IdRuleGraph::node_value(int root, std::vector<double>& answers) const {
  struct Frame {
    int node;
    std::size_t rule = 0;
    bool second = false;  // waiting for the second premise of the current rule
    double value = 0;
    double first = 0;
  };
  // The rules must form no cycle, since a node leading back to itself would push frames without
  // end. Derived nodes are not remembered and are worked out again on each visit.
  std::vector<Frame> stack{{root}};
  double result = 0;
  bool returned = false;  // result holds the value of the frame just left
  while (!stack.empty()) {
    // A push may move the stack's storage and leave f dangling, so frame fields are set before
    // each push and the loop restarts right after it.
    Frame& f = stack.back();
    if (terminal_[f.node]) {
      if (answers[f.node] == 0) answers[f.node] = 1.0;  // asked once: yes
      result = answers[f.node];
      returned = true;
      stack.pop_back();
      continue;
    }
    const std::vector<IdRule>& rules = rules_by_conclusion_[f.node];
    if (returned) {
      returned = false;
      const IdRule& r = rules[f.rule];
      double premise;
      // A child has just finished. Its value is either the first premise, kept while a second is
      // evaluated, or that second one, which completes the rule.
      if (!f.second) {
        f.first = r.negated1 ? -result : result;
        if (r.premise2 >= 0) {
          f.second = true;
          stack.push_back({r.premise2});
          continue;
        }
        premise = f.first;
      } else {
        const double second = r.negated2 ? -result : result;
        premise = r.kind == 'a' ? std::min(f.first, second) : std::max(f.first, second);
        f.second = false;
      }
      // Rules for one node accumulate from 0: premises of 1 with certainties 0.9 and 0.5 give 0.9,
      // then 0.95. A node without rules stays at 0.
      f.value = combine(f.value, premise * r.certainty);
      ++f.rule;
    }
    if (f.rule < rules.size()) {
      stack.push_back({rules[f.rule].premise1});
      continue;
    }
    result = f.value;
    returned = true;
    stack.pop_back();
  }
  return result;
}

double IdRuleGraph::walk() const {
  // Zero means not yet asked; a terminal reached from several hypotheses is set once and reused.
  std::vector<double> answers(terminal_.size(), 0.0);
  double sum = 0;
  for (int h : hypotheses_) sum += node_value(h, answers);
  return sum;
}

}  // namespace vur::bench
