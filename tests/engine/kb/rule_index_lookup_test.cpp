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

// Rules of every kind whose texts repeat across the whole table (so that a text is named first
// in one part of the rules and again in others) beside texts of their own, and terminal nodes
// that are partly rule texts and partly new.
FactStore shared_and_own(int rules) {
  FactStore s;
  const char* const kinds[] = {"s", "a", "o", "f", "x", "f"};
  for (int i = 0; i < rules; ++i) {
    const std::string kind = kinds[i % 6];
    const std::string shared = "shared " + std::to_string((i * 7919) % 97);
    const std::string own = "own " + std::to_string(i);
    // The last "f" passes over: its second premise is not "empty".
    const bool passed_over = kind == "f" && i % 6 == 5;
    s.vur.add_last(Rule{kind, "r", i % 3 ? own : shared, "pos", i % 2 ? shared : own + " p",
                        passed_over ? "pos" : "pos", passed_over ? shared : own + " q", 0.5});
  }
  for (int i = 0; i < rules; i += 5) s.terminal_node.add_last({"own " + std::to_string(i) + " p"});
  for (int i = 0; i < 50; ++i) s.terminal_node.add_last({"terminal " + std::to_string(i)});
  return s;
}

// The ids in the order in which one reading of the rules, then of the terminal nodes, first
// names each text: conclusion, then the premises each kind uses.
std::vector<std::string> first_named_order(const FactStore& s) {
  std::vector<std::string> order;
  std::set<std::string> seen;
  auto name = [&](const Text& t) {
    if (seen.insert(t.str()).second) order.push_back(t.str());
  };
  for (const Rule& r : s.vur) {
    const bool relational = r.kind == "f" && r.premise2 == "empty" && r.polarity2 == "empty";
    if (r.kind != "s" && r.kind != "a" && r.kind != "o" && !relational) continue;
    name(r.conclusion);
    if (!relational) name(r.premise1);
    if (r.kind == "a" || r.kind == "o") name(r.premise2);
  }
  for (const TerminalNode& t : s.terminal_node) name(t.text);
  return order;
}

// Ids are given in the order in which the rule set first names each text, and every rule that
// the chaining uses stands under its conclusion with the ids of its own premises.
TEST(RuleIndexLookup, IdsInTheOrderOfFirstNamingAndRulesWithTheirPremises) {
  for (const int rules : {0, 1, 7, 3000}) {
    for (const bool alike : {false, true}) {
      SCOPED_TRACE(std::to_string(rules) + (alike ? " alike" : " shared"));
      const FactStore s = alike ? many_alike(rules) : shared_and_own(rules);
      const std::vector<std::string> order = first_named_order(s);
      std::size_t chained = 0;
      for (const Rule& r : s.vur)
        chained += r.kind == "s" || r.kind == "a" || r.kind == "o" ||
                   (r.kind == "f" && r.premise2 == "empty" && r.polarity2 == "empty");
      const RuleIndex& index = s.rule_index();
      ASSERT_EQ(index.size(), order.size());
      std::size_t indexed = 0;
      for (NodeId id = 0; id < index.size(); ++id) {
        ASSERT_EQ(index.text(id), order[id]) << id;
        EXPECT_EQ(index.find(order[id]), id);
        for (const IndexedRule& r : index.rules(id)) {
          ++indexed;
          EXPECT_EQ(r.rule->conclusion, order[id]);
          EXPECT_EQ(&s.vur[r.position], r.rule);
          if (r.kind != ChainedKind::relational) {
            EXPECT_EQ(index.text(r.premise1), r.rule->premise1);
          }
          if (r.kind == ChainedKind::conjunction || r.kind == ChainedKind::disjunction)
            EXPECT_EQ(index.text(r.premise2), r.rule->premise2);
          else
            EXPECT_EQ(r.premise2, kNoNode);
        }
      }
      EXPECT_EQ(indexed, chained);
      EXPECT_EQ(index.find("own"), kNoNode);
      EXPECT_EQ(index.find("shared 97"), kNoNode);
    }
  }
}

// Texts of 64 KiB and more, whose length the table's slots do not hold, beside texts just shorter,
// all alike but for their length or their last byte.
TEST(RuleIndexLookup, LongTextsByTheirWholeLength) {
  FactStore s;
  std::vector<std::string> texts;
  for (const std::size_t length : {65534u, 65535u, 65536u, 65537u, 70000u}) {
    texts.push_back(std::string(length, 'x'));
    texts.push_back(std::string(length - 1, 'x') + 'y');
  }
  for (const std::string& text : texts)
    s.vur.add_last(Rule{"s", "r", text, "pos", "short", kEmpty, kEmpty, 0.5});
  s.terminal_node.add_last({std::string(65536, 'x')});
  const RuleIndex& index = s.rule_index();
  ASSERT_EQ(index.size(), texts.size() + 1);
  for (const std::string& text : texts) {
    const NodeId id = index.find(text);
    ASSERT_NE(id, kNoNode) << text.size() << text.back();
    EXPECT_EQ(index.text(id), text);
    ASSERT_EQ(index.rules(id).size(), 1u);
    EXPECT_EQ(index.rules(id)[0].rule->conclusion, text);
  }
  EXPECT_TRUE(index.terminal(index.find(std::string(65536, 'x'))));
  EXPECT_FALSE(index.terminal(index.find(std::string(65537, 'x'))));
  for (const std::size_t length : {65533u, 65538u, 69999u, 70001u})
    EXPECT_EQ(index.find(std::string(length, 'x')), kNoNode) << length;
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
