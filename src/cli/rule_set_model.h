// The rule set of one file as the check sees it: every text once, rules as numbers into that
// pool, and where each node is first named. Kept small, so that a file of a million facts fits.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace vur::cli {

using TextId = std::uint32_t;

// Each distinct text once; equal texts get one id. The bytes sit in large blocks and the index is
// open addressing over ids, so a text costs little more than its bytes.
class TextPool {
 public:
  TextPool();
  TextId intern(std::string_view text);
  std::string_view text(TextId id) const { return texts_[id]; }
  std::size_t size() const { return texts_.size(); }

 private:
  std::string_view store(std::string_view text);
  void grow(std::size_t slots);

  std::deque<std::string> blocks_;  // never reallocated once filled, so views into them stay
  std::vector<std::string_view> texts_;
  struct Slot {
    TextId id_plus_one = 0;  // 0: free
    std::uint32_t hash = 0;  // of the text, so that most mismatches need not read it
  };
  std::vector<Slot> slots_;  // a power of two long, never more than half full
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
  // Deques grow without a moment of holding the old and the new copy at once.
  std::deque<RuleEntry> rules;
  std::deque<NodeUse> nodes;  // by text id; texts that are no node keep the defaults

  NodeUse& node(TextId id, long line) {
    if (nodes.size() <= id) nodes.resize(id + 1);
    NodeUse& use = nodes[id];
    if (use.first_line == 0) use.first_line = line;
    return use;
  }
  bool is_node(TextId id) const { return id < nodes.size() && nodes[id].first_line != 0; }
};

}  // namespace vur::cli
