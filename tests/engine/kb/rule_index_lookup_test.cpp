// Finding node ids by text in the rule index's own table: every text the rules and terminal nodes
// name once, each with its id, nothing else, however many texts there are and however alike.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/kb/fact_store.h"
#include "engine/kb/rule_index.h"

namespace vur {
namespace {

// Texts that differ only in their last byte, in their length or in a byte past the eighth, and
// many more nodes than rules and terminal nodes together, so that the table has to grow.
FactStore many_alike(int rules) {
  FactStore s;
  for (int i = 0; i < rules; ++i) {
    const std::string n = std::to_string(i);
    s.vur.add_last(Rule{"a", "r", "conclusion " + n, "pos", "premise " + n, "pos",
                        "premise " + n + " second", 0.5});
  }
  for (int i = 0; i < rules; i += 7) s.terminal_node.add_last({"premise " + std::to_string(i)});
  s.terminal_node.add_last({""});
  return s;
}

TEST(RuleIndexLookup, EveryNamedTextOnceWithItsIdAndNoOtherText) {
  for (const int rules : {1, 5, 64, 3000}) {
    SCOPED_TRACE(rules);
    const FactStore s = many_alike(rules);
    const RuleIndex& index = s.rule_index();
    ASSERT_EQ(index.size(), static_cast<std::size_t>(3 * rules + 1));
    std::set<NodeId> ids;
    std::vector<std::string> texts;
    for (const Rule& r : s.vur)
      for (const Text* t : {&r.conclusion, &r.premise1, &r.premise2}) texts.push_back(t->str());
    texts.push_back("");
    for (const std::string& text : texts) {
      const NodeId id = index.find(text);
      ASSERT_NE(id, kNoNode) << text;
      EXPECT_EQ(index.text(id), text);
      ids.insert(id);
    }
    EXPECT_EQ(ids.size(), index.size());
    EXPECT_TRUE(index.terminal(index.find("premise 0")));
    EXPECT_TRUE(index.terminal(index.find("")));
    EXPECT_FALSE(index.terminal(index.find("conclusion 0")));

    const std::vector<std::string> absent = {"premise",
                                             "premise 0 ",
                                             " premise 0",
                                             "conclusion 0x",
                                             "Premise 0",
                                             "premise 0 secon",
                                             "conclusion " + std::to_string(rules)};
    for (const std::string& text : absent) EXPECT_EQ(index.find(text), kNoNode) << text;

    // Many lookups at once give what one lookup after another gives.
    std::vector<std::string_view> views(texts.begin(), texts.end());
    views.insert(views.end(), absent.begin(), absent.end());
    std::vector<NodeId> found(views.size());
    index.find_all(views, found);
    for (std::size_t i = 0; i < views.size(); ++i) EXPECT_EQ(found[i], index.find(views[i]));
  }
}

TEST(RuleIndexLookup, AnEmptyIndexFindsNothing) {
  const RuleIndex empty;
  EXPECT_EQ(empty.find("x"), kNoNode);
  const std::vector<std::string_view> texts = {"x", ""};
  std::vector<NodeId> ids(2, 0);
  empty.find_all(texts, ids);
  EXPECT_EQ(ids, (std::vector<NodeId>{kNoNode, kNoNode}));
  const FactStore s;
  EXPECT_EQ(s.rule_index().find(""), kNoNode);
  EXPECT_EQ(s.rule_index().size(), 0u);
}

}  // namespace
}  // namespace vur
