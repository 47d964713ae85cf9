// The compact list of findings: every text read back as added, whatever its size and however
// the lists were sorted, moved and joined.
#include "cli/finding_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/check_reader.h"
#include "cli/check_rule_set.h"
#include "platform/cp866.h"

namespace vur::cli {
namespace {

// Texts that end exactly at, just past and far past the blocks the list fills, each different in
// every byte so that a text read from a wrong place shows.
std::vector<Finding> varied_findings() {
  const std::vector<std::size_t> sizes = {0,    1,    15,   16,    200,     8191,  8192,
                                          8193, 8192, 8192, 60000, 65536,   65537, 1,
                                          0,    3,    9000, 700,   1 << 20, 5};
  std::vector<Finding> out;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    std::string text(sizes[i], ' ');
    for (std::size_t k = 0; k < text.size(); ++k)
      text[k] = static_cast<char>('a' + (i * 7 + k) % 26);
    out.push_back({static_cast<long>(1000 - i * 3),
                   i % 3 == 0 ? Severity::error : Severity::warning, std::move(text)});
  }
  // Enough short ones to fill several shared blocks.
  for (int i = 0; i < 3000; ++i)
    out.push_back({i, Severity::warning, "находка "_cp + std::to_string(i)});
  return out;
}

std::vector<Finding> read_back(const FindingList& list) {
  std::vector<Finding> out;
  for (const Finding& f : list) out.push_back(f);
  return out;
}

TEST(FindingList, GivesBackEveryFindingAsAdded) {
  const std::vector<Finding> added = varied_findings();
  FindingList list;
  for (const Finding& f : added) list.push_back(f);
  ASSERT_EQ(list.size(), added.size());
  EXPECT_EQ(read_back(list), added);
  std::string room;
  for (std::size_t i = 0; i < added.size(); ++i) {
    const FindingView v = list.view(i);
    EXPECT_EQ(v.line, added[i].line);
    EXPECT_EQ(v.severity, added[i].severity);
    EXPECT_EQ(list.text(i, room), added[i].text);
  }
}

TEST(FindingList, SortsByLineKeepingTheOrderWithinALine) {
  FindingList list;
  list.add(5, Severity::warning, "e1");
  list.add(2, Severity::error, "b1");
  list.add(5, Severity::error, "e2");
  list.add(1, Severity::warning, "a1");
  list.add(2, Severity::warning, "b2");
  list.add(5, Severity::warning, "e3");
  list.sort_by_line();
  const std::vector<Finding> expected = {
      {1, Severity::warning, "a1"}, {2, Severity::error, "b1"}, {2, Severity::warning, "b2"},
      {5, Severity::warning, "e1"}, {5, Severity::error, "e2"}, {5, Severity::warning, "e3"}};
  EXPECT_EQ(read_back(list), expected);
}

TEST(FindingList, TextsOutliveTheListTheyWereAppendedFromAndTheListGoesOnGrowing) {
  const std::vector<Finding> all = varied_findings();
  const std::size_t half = all.size() / 2;
  FindingList part;
  {
    FindingList joined;
    for (std::size_t i = 0; i < half / 2; ++i) joined.push_back(all[i]);
    for (std::size_t i = half / 2; i < half; ++i) part.push_back(all[i]);
    joined.append(std::move(part));
    EXPECT_TRUE(part.empty());
    // What the emptied list holds next is its own, and outlives the list it was appended to
    // (under the address sanitizer a text left in a block given away is a use after free).
    for (std::size_t i = 0; i < 100; ++i) part.add(1, Severity::error, std::string(300, 'x'));
    // Added after the join: they go on filling the joined list's own block.
    for (std::size_t i = half; i < all.size(); ++i) joined.push_back(all[i]);
    EXPECT_EQ(read_back(joined), all);

    FindingList moved = std::move(joined);
    EXPECT_TRUE(joined.empty());
    joined.add(7, Severity::warning, std::string(5000, 'y'));
    EXPECT_EQ(read_back(moved), all);
    EXPECT_EQ(read_back(joined),
              (std::vector<Finding>{{7, Severity::warning, std::string(5000, 'y')}}));
  }
  ASSERT_EQ(part.size(), 100u);
  for (const Finding& f : part) EXPECT_EQ(f.text, std::string(300, 'x'));
}

// A text made when it is read: a node's text and a number.
void write_node_and_number(const RuleSetModel& model, std::uint32_t node, std::uint32_t number,
                           std::string& out) {
  out += model.text(node);
  out += '#';
  out += std::to_string(number);
}

TEST(FindingList, TextsMadeWhenReadFollowTheirFindingsThroughSortMoveAndAppend) {
  const ReadRuleSet read =
      read_rule_set("terminal_node(\"t1\")\nterminal_node(\"t2\")\nterminal_node(\"t3\")\n"_cp);
  const RuleSetModel& model = read.model;
  const NodeId t1 = model.find("t1"), t2 = model.find("t2"), t3 = model.find("t3");
  ASSERT_NE(t1, kNoNode);
  ASSERT_NE(t3, kNoNode);
  FindingList part;
  part.add(9, Severity::warning, write_node_and_number, t3, 30, model);
  part.add(2, Severity::error, "stored b");
  part.add(2, Severity::warning, write_node_and_number, t1, 10, model);
  part.add(1, Severity::error, write_node_and_number, t2, 20, model);
  // The list appended to has texts of its own only: what it reads later it has from part.
  FindingList joined;
  joined.add(5, Severity::warning, "stored a");
  joined.append(std::move(part));
  FindingList list = std::move(joined);
  list.sort_by_line();
  const std::vector<Finding> expected = {{1, Severity::error, "t2#20"},
                                         {2, Severity::error, "stored b"},
                                         {2, Severity::warning, "t1#10"},
                                         {5, Severity::warning, "stored a"},
                                         {9, Severity::warning, "t3#30"}};
  EXPECT_EQ(read_back(list), expected);
  // Texts of both sorts read through one room, each read right after the other.
  std::string room;
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(list.text(i, room), expected[i].text);
}

// Findings of three checks, each list out of line order, read in line order: among findings of
// one line the earlier check's first, then as each check added them. With lines close together
// and with lines far apart beside the number of findings (the order is made two ways).
TEST(FindingsByCheck, LineOrderPutsTheEarlierChecksFindingsOfALineFirst) {
  for (const long spread : {1L, 100'000L}) {
    auto at = [spread](long line) { return line * spread; };
    FindingsByCheck found;
    found.checks.resize(3);
    found.checks[0].add(at(9), Severity::warning, "a9");
    found.checks[0].add(at(2), Severity::warning, "a2");
    found.checks[1].add(at(2), Severity::error, "b2");
    found.checks[1].add(at(9), Severity::warning, "b9");
    found.checks[1].add(at(2), Severity::warning, "b2'");
    found.checks[2].add(at(1), Severity::warning, "c1");
    found.checks[2].add(at(9), Severity::warning, "c9");
    found.put_in_line_order();
    std::vector<std::string> read;
    std::string room;
    for (std::size_t i = 0; i < found.size(); ++i)
      read.push_back(std::to_string(found.view(i).line / spread) + " " +
                     std::string(found.text(i, room)));
    EXPECT_EQ(read,
              (std::vector<std::string>{"1 c1", "2 a2", "2 b2", "2 b2'", "9 a9", "9 b9", "9 c9"}))
        << "lines " << spread << " apart";
  }
}

}  // namespace
}  // namespace vur::cli
