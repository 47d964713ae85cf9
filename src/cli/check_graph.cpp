#include "cli/check_graph.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "cli/finding_text.h"
#include "platform/cp866.h"

namespace vur::cli {

namespace {

// The premises by conclusion, read where the model keeps each conclusion's rules together: edge
// e of node n, for e in [begin(n), end(n)), is premise e % 2 + 1 of rule e / 2 where that premise
// is a node (only the simple, AND and OR rules have nodes for premises): no copy of the graph.
// Edges of one node come in rule order.
class RuleGraph {
 public:
  explicit RuleGraph(const RuleSetModel& model) : model_(model) {}

  std::size_t nodes() const { return model_.nodes.size(); }
  std::uint32_t begin(NodeId n) const { return 2 * *model_.rules_of(n).begin(); }
  std::uint32_t end(NodeId n) const { return 2 * *model_.rules_of(n).end(); }
  // kNoNode where the edge is none.
  NodeId premise(std::uint32_t e) const {
    const CheckedRule& r = model_.rules[e / 2];
    return e % 2 == 0 ? r.premise1 : r.premise2;
  }
  std::uint32_t line(std::uint32_t e) const { return model_.rules[e / 2].line; }

 private:
  const RuleSetModel& model_;
};

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  return a > max - b ? max : a + b;
}

}  // namespace

void find_cycles(const RuleSetModel& model, FindingList& out) {
  const RuleGraph g(model);
  enum class Mark : std::uint8_t { unseen, on_path, done };
  std::vector<Mark> mark(g.nodes(), Mark::unseen);
  std::vector<bool> reported(g.nodes(), false);
  std::vector<std::uint32_t> depth_of(g.nodes(), 0);
  struct Step {
    NodeId node;
    std::uint32_t next;  // edge
  };
  std::vector<Step> path;
  // An explicit path instead of recursion: a chain of a hundred thousand rules is no deeper
  // for the stack than one rule.
  for (const NodeId root : model.in_file_order()) {
    if (mark[root] != Mark::unseen || g.begin(root) == g.end(root)) continue;
    mark[root] = Mark::on_path;
    path.push_back({root, g.begin(root)});
    while (!path.empty()) {
      Step& top = path.back();
      if (top.next == g.end(top.node)) {
        mark[top.node] = Mark::done;
        path.pop_back();
        continue;
      }
      const std::uint32_t edge = top.next++;
      const NodeId to = g.premise(edge);
      if (to == kNoNode) continue;
      if (mark[to] == Mark::unseen) {
        mark[to] = Mark::on_path;
        depth_of[to] = static_cast<std::uint32_t>(path.size());
        path.push_back({to, g.begin(to)});
      } else if (mark[to] == Mark::on_path && !reported[to]) {
        // Every node is named in one cycle at most, so naming them all stays linear.
        std::string text = "правила образуют цикл: "_cp;
        for (std::size_t i = depth_of[to]; i < path.size(); ++i) {
          reported[path[i].node] = true;
          text += shown(model.text(path[i].node)) + " -> ";
        }
        text += shown(model.text(to));
        out.push_back({g.line(edge), Severity::warning, std::move(text)});
      }
    }
  }
}

void find_evaluation_blowups(const RuleSetModel& model, FindingList& out, std::uint64_t limit) {
  const RuleGraph g(model);
  std::vector<std::uint32_t> waiting(g.nodes(), 0);  // uses by nodes not yet counted out
  for (const CheckedRule& r : model.rules)
    for (const NodeId p : {r.premise1, r.premise2})
      if (p != kNoNode) ++waiting[p];
  std::vector<std::uint64_t> count(g.nodes(), 0);
  std::vector<NodeId> ready;
  for (NodeId n = 0; n < g.nodes(); ++n) {
    if (n < model.nodes.size()) count[n] = model.nodes[n].hypothesis_records;
    if (waiting[n] == 0) ready.push_back(n);
  }
  // Topological order: a node is counted out once every node that uses it has been. Nodes on a
  // cycle never are; the cycle is reported on its own.
  std::vector<bool> counted(g.nodes(), false);
  while (!ready.empty()) {
    const NodeId n = ready.back();
    ready.pop_back();
    counted[n] = true;
    for (std::uint32_t e = g.begin(n), end = g.end(n); e != end; ++e) {
      const NodeId p = g.premise(e);
      if (p == kNoNode) continue;
      count[p] = saturating_add(count[p], count[n]);
      if (--waiting[p] == 0) ready.push_back(p);
    }
  }
  waiting = {};
  auto over = [&](NodeId n) { return counted[n] && count[n] > limit; };
  NodeId some_over = 0;
  while (some_over < g.nodes() && !over(some_over)) ++some_over;
  if (some_over == g.nodes()) return;
  // Who uses each node above the limit, among the nodes above it: the way up from a deepest one
  // to the rungs where the count first went over.
  std::vector<std::vector<NodeId>> users(g.nodes());
  for (NodeId n = some_over; n < g.nodes(); ++n)
    if (over(n))
      for (std::uint32_t e = g.begin(n), end = g.end(n); e != end; ++e)
        if (const NodeId p = g.premise(e); p != kNoNode && over(p)) users[p].push_back(n);
  std::vector<bool> seen(g.nodes(), false);
  std::vector<NodeId> visited;
  auto first_over = [&](NodeId leaf) {
    std::vector<NodeId> found;
    std::vector<NodeId> todo{leaf};
    seen[leaf] = true;
    visited.assign(1, leaf);
    while (!todo.empty()) {
      const NodeId n = todo.back();
      todo.pop_back();
      if (users[n].empty()) found.push_back(n);
      for (NodeId u : users[n])
        if (!seen[u]) {
          seen[u] = true;
          visited.push_back(u);
          todo.push_back(u);
        }
    }
    for (NodeId n : visited) seen[n] = false;
    std::sort(found.begin(), found.end());
    return found;
  };
  auto times = [&](NodeId n) {
    return (count[n] == std::numeric_limits<std::uint64_t>::max() ? "больше "_cp : std::string()) +
           std::to_string(count[n]);
  };
  for (NodeId n = 0; n < g.nodes(); ++n) {
    if (!counted[n] || count[n] <= limit) continue;
    bool deeper = false;
    for (std::uint32_t e = g.begin(n), end = g.end(n); e != end && !deeper; ++e)
      deeper = g.premise(e) != kNoNode && count[g.premise(e)] > limit;
    if (deeper) continue;
    const bool saturated = count[n] == std::numeric_limits<std::uint64_t>::max();
    std::string text = "узел "_cp + shown(model.text(n)) + " вычисляется за консультацию "_cp +
                       (saturated ? "больше "_cp : std::string()) + std::to_string(count[n]) +
                       " раз (узел вычисляется заново при каждом использовании"_cp;
    const std::vector<NodeId> rungs = first_over(n);
    if (rungs != std::vector<NodeId>{n}) {
      constexpr std::size_t kNamed = 5;
      text += "; больше "_cp + std::to_string(limit) + " раз впервые: "_cp;
      for (std::size_t i = 0; i < rungs.size() && i < kNamed; ++i)
        text += (i ? ", " : "") + shown(model.text(rungs[i])) + " " + times(rungs[i]);
      if (rungs.size() > kNamed) text += " и еще "_cp + std::to_string(rungs.size() - kNamed);
    }
    text += ")";
    const long line = n < model.nodes.size() ? model.nodes[n].first_line : 0;
    out.push_back({line, Severity::warning, std::move(text)});
  }
}

std::vector<std::uint32_t> rule_graph_components(const RuleSetModel& model) {
  // Tarjan's algorithm with an explicit stack of its own.
  const RuleGraph g(model);
  constexpr std::uint32_t kUnseen = ~std::uint32_t{0};
  std::vector<std::uint32_t> index(g.nodes(), kUnseen), low(g.nodes(), 0),
      component(g.nodes(), kUnseen);
  std::vector<NodeId> stack;
  struct Step {
    NodeId node;
    std::uint32_t next;  // edge
  };
  std::vector<Step> path;
  std::uint32_t counter = 0, components = 0;
  for (NodeId root = 0; root < g.nodes(); ++root) {
    if (index[root] != kUnseen) continue;
    index[root] = low[root] = counter++;
    stack.push_back(root);
    path.push_back({root, g.begin(root)});
    while (!path.empty()) {
      Step& top = path.back();
      if (top.next != g.end(top.node)) {
        const NodeId to = g.premise(top.next++);
        if (to == kNoNode) continue;
        if (index[to] == kUnseen) {
          index[to] = low[to] = counter++;
          stack.push_back(to);
          path.push_back({to, g.begin(to)});
        } else if (component[to] == kUnseen) {
          low[top.node] = std::min(low[top.node], index[to]);
        }
        continue;
      }
      const NodeId n = top.node;
      path.pop_back();
      if (!path.empty()) low[path.back().node] = std::min(low[path.back().node], low[n]);
      if (low[n] != index[n]) continue;
      NodeId m;
      do {
        m = stack.back();
        stack.pop_back();
        component[m] = components;
      } while (m != n);
      ++components;
    }
  }
  return component;
}

}  // namespace vur::cli
