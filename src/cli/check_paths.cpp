#include "cli/check_paths.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "cli/finding_text.h"
#include "platform/cp866.h"

namespace vur::cli {

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  return a > max - b ? max : a + b;
}

class PathCount {
 public:
  PathCount(const RuleSetModel& model, const PathLimits& limits)
      : model_(model),
        limits_(limits),
        mark_(model.nodes.size(), Mark::unseen),
        paths_(model.nodes.size(), 0) {
    // Each node's premises once, over the rules that can give a value: rules of one premise and
    // one conclusion are one path, however many they are (those are reported on their own).
    first_.assign(model.nodes.size() + 1, 0);
    std::vector<NodeId> premises;
    for (NodeId n = 0; n < model.nodes.size(); ++n) {
      premises.clear();
      for (std::uint32_t r : model.rules_of(n)) {
        const CheckedRule& c = model.rules[r];
        if (!c.usable || !has_node_premises(c.shape)) continue;
        premises.push_back(c.premise1);
        if (c.premise2 != kNoNode) premises.push_back(c.premise2);
      }
      std::sort(premises.begin(), premises.end());
      premises.erase(std::unique(premises.begin(), premises.end()), premises.end());
      below_.insert(below_.end(), premises.begin(), premises.end());
      first_[n + 1] = static_cast<std::uint32_t>(below_.size());
    }
  }

  bool spent() const { return work_ >= limits_.max_work; }

  // The terminal nodes below h with their path counts, when the part of the graph below h is
  // small enough and holds no cycle.
  void count(NodeId h, FindingList& out) {
    if (!order(h)) {
      reset();
      return;
    }
    // order_ is a post-order: read backwards it puts every node before its premises.
    paths_[h] = 1;
    for (auto it = order_.rbegin(); it != order_.rend(); ++it)
      for (NodeId p : premises(*it)) paths_[p] = saturating_add(paths_[p], paths_[*it]);
    const NodeUse& top = model_.nodes[h];
    for (NodeId n : order_) {
      const NodeUse& use = model_.nodes[n];
      if (n == h || use.terminal_line == 0 || paths_[n] < 2) continue;
      const bool saturated = paths_[n] == std::numeric_limits<std::uint64_t>::max();
      const std::string times =
          (saturated ? "больше "_cp : std::string()) + std::to_string(paths_[n]);
      out.push_back({use.terminal_line, Severity::warning,
                     "ответ на "_cp + shown(model_.text(n)) + " доходит до гипотезы "_cp +
                         shown(model_.text(h)) + " строки "_cp +
                         std::to_string(top.hypothesis_line) + " путями: "_cp + times +
                         "; он учитывается столько раз, как будто это разные свидетельства"_cp});
    }
    reset();
  }

 private:
  enum class Mark : std::uint8_t { unseen, on_path, done };
  struct Step {
    NodeId node;
    std::size_t next;  // the next of the node's premises
  };

  // The nodes below h in post-order, false when they are too many or hold a cycle.
  bool order(NodeId h) {
    std::vector<Step>& path = path_;
    path.clear();
    order_.clear();
    mark_[h] = Mark::on_path;
    touched_.push_back(h);
    path.push_back({h, 0});
    while (!path.empty()) {
      if (++work_ > limits_.max_work) return false;
      Step& top = path.back();
      const auto below = premises(top.node);
      if (top.next == below.size()) {
        mark_[top.node] = Mark::done;
        order_.push_back(top.node);
        path.pop_back();
        continue;
      }
      const NodeId p = below[top.next++];
      if (mark_[p] == Mark::on_path) return false;
      if (mark_[p] == Mark::done) continue;
      if (touched_.size() >= limits_.max_nodes) return false;
      mark_[p] = Mark::on_path;
      touched_.push_back(p);
      path.push_back({p, 0});
    }
    return true;
  }

  void reset() {
    for (NodeId n : touched_) {
      mark_[n] = Mark::unseen;
      paths_[n] = 0;
    }
    touched_.clear();
  }

  std::span<const NodeId> premises(NodeId n) const {
    return {below_.data() + first_[n], below_.data() + first_[n + 1]};
  }

  const RuleSetModel& model_;
  const PathLimits limits_;
  std::vector<std::uint32_t> first_;
  std::vector<NodeId> below_;
  std::vector<Mark> mark_;
  std::vector<std::uint64_t> paths_;
  std::vector<NodeId> touched_;
  std::vector<NodeId> order_;
  std::vector<Step> path_;
  std::size_t work_ = 0;
};

}  // namespace

void find_repeated_paths(const RuleSetModel& model, FindingList& out, const PathLimits& limits) {
  PathCount count(model, limits);
  for (NodeId n = 0; n < model.nodes.size() && !count.spent(); ++n)
    if (model.nodes[n].hypothesis_line != 0) count.count(n, out);
}

}  // namespace vur::cli
