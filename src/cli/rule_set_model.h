// The rule set of one file as the check sees it: every text once, rules as numbers into that
// pool, and where each node is first named. Kept small, so that a file of a million facts fits.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vur::cli {

using TextId = std::uint32_t;

// Each distinct text once; equal texts get one id.
class TextPool {
 public:
  TextId intern(std::string_view text);
  const std::string& text(TextId id) const { return texts_[id]; }
  std::size_t size() const { return texts_.size(); }

 private:
  std::deque<std::string> texts_;  // a deque keeps the texts in place, so views into them stay
  std::unordered_map<std::string_view, TextId> ids_;
};

struct RuleEntry {
  TextId kind, reversibility, conclusion, polarity1, premise1, polarity2, premise2;
  double certainty;
  long line;
};

// What is known of one text used as a node; lines are 0 when it never stood so.
struct NodeUse {
  long first_line = 0;  // first line that names it as a node of any sort
  long terminal_line = 0;
  long hypothesis_line = 0;
  std::uint32_t hypothesis_records = 0;
  bool concluded = false;  // some rule that can give a value concludes it
  bool premise = false;    // some rule uses it as a premise
};

struct RuleSetModel {
  TextPool texts;
  std::vector<RuleEntry> rules;
  std::vector<NodeUse> nodes;  // by text id; texts that are no node keep the defaults

  NodeUse& node(TextId id, long line) {
    if (nodes.size() <= id) nodes.resize(id + 1);
    NodeUse& use = nodes[id];
    if (use.first_line == 0) use.first_line = line;
    return use;
  }
  bool is_node(TextId id) const { return id < nodes.size() && nodes[id].first_line != 0; }
};

}  // namespace vur::cli
