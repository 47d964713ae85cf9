// The index of a loaded rule set is built from the hashes the loader's threads made of its node
// texts: it must be the very index a build from the texts alone gives, and a change of the tables
// after the load must keep those hashes out of the next build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/kb/rul_file.h"
#include "engine/kb/rule_index.h"
#include "support/files.h"

namespace vur {
namespace {

// Rules of every kind whose node texts come back far apart (in other pieces of the file), with
// terminal nodes among them and texts that only an expression or an unused premise holds.
std::string rule_file(int rules) {
  std::string text;
  const char* kinds[] = {"s", "a", "o", "f", "x"};
  for (int i = 0; i < rules; ++i) {
    const std::string kind = kinds[i % 5];
    const std::string conclusion = "node " + std::to_string(i % 97);
    const std::string premise1 =
        kind == "f" ? "v" + std::to_string(i) + ">1" : "node " + std::to_string((i * 7 + 3) % 131);
    const std::string premise2 =
        kind == "a" || kind == "o" ? "node " + std::to_string((i * 11) % 89) : "empty";
    text += "vur(\"" + kind + "\",\"r\",\"" + conclusion + "\",\"pos\",\"" + premise1 + "\",\"" +
            (premise2 == "empty" ? "empty" : "neg") + "\",\"" + premise2 + "\",0.5)\r\n";
    if (i % 9 == 0) text += "terminal_node(\"node " + std::to_string((i * 5) % 151) + "\")\r\n";
  }
  return text;
}

// Both indexes name the same nodes by the same ids, mark the same terminal nodes and give each
// node the same rules with the same premises.
void expect_same_index(const RuleIndex& got, const RuleIndex& want) {
  ASSERT_EQ(got.size(), want.size());
  for (NodeId id = 0; id < want.size(); ++id) {
    ASSERT_EQ(got.text(id), want.text(id)) << id;
    EXPECT_EQ(got.find(want.text(id)), id) << want.text(id);
    EXPECT_EQ(got.terminal(id), want.terminal(id)) << want.text(id);
    const auto a = got.rules(id);
    const auto b = want.rules(id);
    ASSERT_EQ(a.size(), b.size()) << want.text(id);
    for (std::size_t k = 0; k < b.size(); ++k) {
      EXPECT_EQ(a[k].rule, b[k].rule);
      EXPECT_EQ(a[k].premise1, b[k].premise1);
      EXPECT_EQ(a[k].premise2, b[k].premise2);
      EXPECT_EQ(a[k].kind, b[k].kind);
      EXPECT_EQ(a[k].position, b[k].position);
    }
  }
}

RuleIndex built_from_texts(const FactStore& store) {
  RuleIndex index;
  index.build(store.vur, store.terminal_node);
  return index;
}

TEST(RuleIndexFromTheLoad, IsTheIndexOfTheTextsForEverySplitOfTheFile) {
  test::TempDir dir;
  dir.write("t.rul", rule_file(2000));
  for (const LoadSplit split :
       {LoadSplit{1, 1}, LoadSplit{300, 4}, LoadSplit{5000, 3}, LoadSplit{}}) {
    FactStore store;
    read_all(store, "t.rul", split);
    ASSERT_EQ(store.vur.size(), 2000u);
    expect_same_index(store.rule_index(), built_from_texts(store));
    if (HasFailure()) FAIL() << "pieces of " << split.piece_size;
  }
}

TEST(RuleIndexFromTheLoad, ARuleSetToShareIsIndexedAsItsTextsAre) {
  test::TempDir dir;
  dir.write("t.rul", rule_file(1500));
  const auto shared = read_rule_set("t.rul");
  RuleIndex want;
  want.build(shared->tables().vur, shared->tables().terminal_node);
  expect_same_index(shared->index(), want);
  // The same after a change between the load and the sharing.
  FactStore store;
  read_all(store, "t.rul", LoadSplit{1000, 2});
  // As many rules as the load read, one of them another.
  store.vur.remove_last();
  store.vur.add_last(Rule{"s", "r", "node 2", "pos", "another", "empty", "empty", 0.5});
  const auto changed = share_rule_set(std::move(store));
  want.build(changed->tables().vur, changed->tables().terminal_node);
  expect_same_index(changed->index(), want);
}

TEST(RuleIndexFromTheLoad, TablesChangedAfterTheLoadAreIndexedFromTheirTexts) {
  test::TempDir dir;
  dir.write("t.rul", rule_file(600));
  const Rule added{"s", "r", "node 1", "pos", "a new premise", "empty", "empty", 0.5};
  // Each change moves the records the load's hashes stand for.
  const std::vector<void (*)(FactStore&, const Rule&)> changes = {
      [](FactStore& s, const Rule& r) { s.vur.add_first(r); },
      [](FactStore& s, const Rule& r) { s.vur.add_last(r); },
      [](FactStore& s, const Rule&) { s.vur.remove_last(); },
      [](FactStore& s, const Rule& r) { s.terminal_node.add_first({r.premise1}); },
      [](FactStore& s, const Rule& r) {
        s.vur.remove_last();
        s.vur.add_last(r);  // as many rules as the load read, one of them another
      },
  };
  for (std::size_t c = 0; c < changes.size(); ++c) {
    FactStore store;
    read_all(store, "t.rul", LoadSplit{1000, 2});
    changes[c](store, added);
    expect_same_index(store.rule_index(), built_from_texts(store));
    if (HasFailure()) FAIL() << "change " << c;
  }
  // A file added to rules already in the store.
  FactStore store;
  store.vur.add_last(added);
  read_all(store, "t.rul", LoadSplit{1000, 2});
  expect_same_index(store.rule_index(), built_from_texts(store));
}

// Rules over a set of node texts that fills the index's table close to half, so that runs of
// taken slots reach the ends of the regions several threads fill, and terminal nodes among them.
FactStore crowded(int rules, int nodes) {
  FactStore s;
  const char* kinds[] = {"s", "a", "o", "f", "s", "x"};
  auto node = [&](long i) { return "n" + std::to_string(i % nodes); };
  for (int i = 0; i < rules; ++i) {
    const std::string kind = kinds[i % 6];
    const bool two = kind == "a" || kind == "o";
    s.vur.add_last(Rule{kind, "r", node(i * 7L), "pos", kind == "f" ? "x > 1" : node(i * 13L + 5),
                        two ? "neg" : "empty", two ? node(i * 31L + 1) : "empty", 0.5});
  }
  for (int i = 0; i < nodes; i += 3) s.terminal_node.add_last({node(i)});
  return s;
}

// However many threads build it, the index is the one a build on one thread gives: from the
// texts and from the load's hashes, with few nodes, with a table filled close to half, and
// with more nodes than the table first made can hold.
TEST(RuleIndexFromTheLoad, TheSameIndexOnAnyNumberOfThreads) {
  test::TempDir dir;
  dir.write("t.rul", rule_file(3000));
  FactStore loaded;
  read_all(loaded, "t.rul");
  std::vector<FactStore> stores;
  stores.push_back(std::move(loaded));
  stores.push_back(crowded(3500, 3700));
  stores.push_back(crowded(3500, 6000));  // more nodes than half the slots
  for (std::size_t s = 0; s < stores.size(); ++s) {
    const FactStore& store = stores[s];
    RuleIndex alone;
    alone.build(store.vur, store.terminal_node, nullptr, 1);
    for (const unsigned threads : {2u, 3u, 4u, 16u}) {
      RuleIndex index;
      NodeTextHashes hashes;
      if (s == 0) hashes.add(store.vur, store.terminal_node);
      index.build(store.vur, store.terminal_node, s == 0 ? &hashes : nullptr, threads);
      EXPECT_EQ(hashes.rule_count + hashes.terminal_count, 0u);  // given up once used
      expect_same_index(index, alone);
      for (const char* absent : {"n", "x > 1", "node", "n6000", ""})
        EXPECT_EQ(index.find(absent), kNoNode) << absent;
      std::vector<std::string_view> texts;
      for (NodeId id = 0; id < alone.size(); ++id) texts.push_back(alone.text(id).view());
      std::vector<NodeId> ids(texts.size());
      index.find_all(texts, ids);
      for (NodeId id = 0; id < ids.size(); ++id) ASSERT_EQ(ids[id], id);
      if (HasFailure()) FAIL() << "store " << s << " on " << threads << " threads";
    }
  }
}

TEST(RuleIndexFromTheLoad, HashesOfOtherRecordsAreNotUsed) {
  FactStore store;
  store.vur.add_last(Rule{"s", "r", "H", "pos", "A", "empty", "empty", 1});
  store.terminal_node.add_last({"A"});
  FactStore other;
  other.vur.add_last(Rule{"s", "r", "X", "pos", "Y", "empty", "empty", 1});
  NodeTextHashes too_many;
  too_many.add(other.vur, other.terminal_node);
  too_many.add(store.vur, store.terminal_node);
  RuleIndex index;
  index.build(store.vur, store.terminal_node, &too_many);
  expect_same_index(index, built_from_texts(store));
}

}  // namespace
}  // namespace vur
