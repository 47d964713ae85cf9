/*
 * Checks the tables of a fact store and the lookups built over them. Small tables are filled by
 * hand, changed at the front, at the end or by removal, and compared with the expected records in
 * order. The lookup tests alternate changes with queries, because a query made before a change is
 * what could leave an outdated index behind. Where two stores hold equal records, addresses are
 * compared instead of contents, to tell whose record a lookup returned.
 */
#include "engine/kb/fact_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"

namespace vur {
namespace {

using test::cp;

// Rules built here have no second premise and share their second and fourth fields, so tests tell
// them apart by kind, conclusion, first premise or certainty.
Rule rule(const std::string& kind, const std::string& conclusion, const std::string& premise,
          double certainty = 1) {
  return Rule{kind, cp("д"), conclusion, "pos", premise, kEmpty, kEmpty, certainty};
}

// Copies the records out in table order, so that a whole table can be compared with a literal
// vector in one expectation.
template <class T>
std::vector<T> all(const Table<T>& table) {
  return {table.begin(), table.end()};
}

// Reads through the pointers a rule lookup returned and copies the texts, so the result no longer
// depends on the table.
std::vector<std::string> premises(const std::vector<const Rule*>& rules) {
  std::vector<std::string> out;
  for (const Rule* r : rules) out.push_back(r->premise1.str());
  return out;
}

// One record of every kind.
void fill_every_kind(FactStore& s) {
  // Nothing is cleared first: on a store already in use, each table that still has its record ends
  // up with two.
  s.adjustflag.add_last({});
  s.convstack.add_last({"("});
  s.danswer.add_last({"h", 0.5});
  s.dbvur.add_last(rule("s", "h", "t"));
  s.define.add_last({"x", "a+b"});
  s.evidence.add_last({"t", 1});
  s.hypotesis_node.add_last({"h"});
  s.vur.add_last(rule("s", "h", "t"));
  s.infer_summary.add_last({rule("s", "h", "t"), 0.8});
  s.stackvalue.add_last({2.5});
  s.tdbvur.add_last(rule("s", "h", "t"));
  s.terminal_node.add_last({"t"});
  s.varvalue.add_last({"x", 3});
}

TEST(FactStore, FrontAndEndInsertionKeepDuplicates) {
  FactStore s;
  s.terminal_node.add_first({"A"});
  s.terminal_node.add_first({"B"});
  s.terminal_node.add_first({"B"});
  EXPECT_EQ(all(s.terminal_node), (std::vector<TerminalNode>{{"B"}, {"B"}, {"A"}}));
  s.hypotesis_node.add_last({"A"});
  s.hypotesis_node.add_last({"B"});
  s.hypotesis_node.add_last({"A"});
  EXPECT_EQ(all(s.hypotesis_node), (std::vector<HypotesisNode>{{"A"}, {"B"}, {"A"}}));
  s.hypotesis_node.add_first({"C"});
  EXPECT_EQ(s.hypotesis_node.front(), HypotesisNode{"C"});
  EXPECT_EQ(s.hypotesis_node.size(), 4u);
}

TEST(FactStore, FirstMatchAndRemoveFirstMatch) {
  FactStore s;
  s.danswer.add_last({"a", 0.1});
  s.danswer.add_last({"b", 0.2});
  s.danswer.add_last({"a", 0.3});
  // The name is captured by value, since the string built from the literal is gone by the time the
  // predicate runs.
  auto named = [](const std::string& n) {
    return [n](const Danswer& d) { return d.hypothesis == n; };
  };

  const Danswer* first = s.danswer.first_match(named("a"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->certainty, 0.1);
  EXPECT_EQ(s.danswer.first_match(named("z")), nullptr);

  // Only the earliest match goes and is handed back; the later "a" with 0.3 keeps its place behind
  // "b".
  EXPECT_EQ(s.danswer.remove_first_match(named("a")), (Danswer{"a", 0.1}));
  EXPECT_EQ(all(s.danswer), (std::vector<Danswer>{{"b", 0.2}, {"a", 0.3}}));
  EXPECT_EQ(s.danswer.remove_first_match(named("z")), std::nullopt);
  EXPECT_EQ(s.danswer.size(), 2u);
  // Equality covers the whole record, and one call removes one record, so the same call made again
  // finds nothing.
  EXPECT_TRUE(s.danswer.remove_first_equal({"a", 0.3}));
  EXPECT_FALSE(s.danswer.remove_first_equal({"a", 0.3}));
  EXPECT_EQ(all(s.danswer), (std::vector<Danswer>{{"b", 0.2}}));

  s.danswer.remove_all();
  EXPECT_TRUE(s.danswer.empty());
  s.danswer.remove_all();  // on an empty table too
  EXPECT_TRUE(s.danswer.empty());
  EXPECT_EQ(s.danswer.remove_first_match(named("b")), std::nullopt);
}

TEST(FactStore, AReadingDoesNotSeeRecordsAddedAtTheFrontDuringIt) {
  FactStore s;
  s.dbvur.add_first(rule("s", "h", "2"));
  s.dbvur.add_first(rule("s", "h", "1"));
  std::vector<std::string> seen;
  // The loop walks a snapshot while each pass pushes a record in front of the table. Two passes
  // turn "1", "2" into "new 2", "new 1", "1", "2", yet only the original two are visited.
  for (const Rule& r : s.dbvur.snapshot()) {
    seen.push_back(r.premise1.str());
    s.dbvur.add_first(rule("s", "h", "new " + r.premise1));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(s.dbvur.size(), 4u);
  EXPECT_EQ(s.dbvur.front().premise1, "new 2");
}

TEST(FactStore, ClearingOperationsEmptyTheirGroups) {
  FactStore s;
  fill_every_kind(s);
  s.clear_consultation_state();
  EXPECT_TRUE(s.evidence.empty() && s.dbvur.empty() && s.tdbvur.empty() &&
              s.infer_summary.empty() && s.adjustflag.empty() && s.danswer.empty() &&
              s.varvalue.empty());
  // The other six kinds, meaning the rules, both node tables, the definitions and the two formula
  // stacks, must outlive a consultation.
  EXPECT_EQ(s.vur.size(), 1u);
  EXPECT_EQ(s.terminal_node.size(), 1u);
  EXPECT_EQ(s.hypotesis_node.size(), 1u);
  EXPECT_EQ(s.define.size(), 1u);
  EXPECT_EQ(s.convstack.size(), 1u);
  EXPECT_EQ(s.stackvalue.size(), 1u);
  // The lookups are asked as well as the sizes, since an index could still answer for records that
  // are gone.
  EXPECT_EQ(s.evidence.find("t"), nullptr);
  EXPECT_EQ(s.varvalue.find("x"), nullptr);

  // Refilling adds a second rule to the one that survived, while evidence starts again from
  // nothing; hence the sizes 2 and 1 below.
  fill_every_kind(s);
  s.clear_formula_stacks();
  EXPECT_TRUE(s.convstack.empty() && s.stackvalue.empty());
  EXPECT_EQ(s.evidence.size(), 1u);
  EXPECT_EQ(s.vur.size(), 2u);
  EXPECT_FALSE(s.rule_set_empty());

  fill_every_kind(s);
  s.clear_knowledge_base();
  EXPECT_TRUE(s.empty());
  EXPECT_TRUE(s.rule_set_empty());
  // The rule and terminal lookups have to forget their records together with the tables.
  EXPECT_TRUE(s.rules_for("s", "h").empty());
  EXPECT_FALSE(s.is_terminal("t"));
  s.clear_knowledge_base();  // on an empty store too
  EXPECT_TRUE(s.empty());
}

TEST(FactStore, EachKindCountsForEmptiness) {
  FactStore full;
  fill_every_kind(full);
  // The order matches fill_every_kind, so the kind number in a failure message counts along both
  // lists. A kind added to the store needs an entry in each.
  std::vector<void (*)(FactStore&)> clear_one = {
      [](FactStore& s) { s.adjustflag.remove_all(); },
      [](FactStore& s) { s.convstack.remove_all(); },
      [](FactStore& s) { s.danswer.remove_all(); },
      [](FactStore& s) { s.dbvur.remove_all(); },
      [](FactStore& s) { s.define.remove_all(); },
      [](FactStore& s) { s.evidence.remove_all(); },
      [](FactStore& s) { s.hypotesis_node.remove_all(); },
      [](FactStore& s) { s.vur.remove_all(); },
      [](FactStore& s) { s.infer_summary.remove_all(); },
      [](FactStore& s) { s.stackvalue.remove_all(); },
      [](FactStore& s) { s.tdbvur.remove_all(); },
      [](FactStore& s) { s.terminal_node.remove_all(); },
      [](FactStore& s) { s.varvalue.remove_all(); },
  };
  // A store holding one record of a single kind is not empty, whichever kind it is.
  for (std::size_t keep = 0; keep < clear_one.size(); ++keep) {
    // Each round starts from a fresh full store and clears twelve of the thirteen kinds. The last
    // one alone must keep the store from being empty, and clearing it must make the store empty.
    FactStore s;
    fill_every_kind(s);
    for (std::size_t k = 0; k < clear_one.size(); ++k)
      if (k != keep) clear_one[k](s);
    EXPECT_FALSE(s.empty()) << "kind " << keep + 1;
    clear_one[keep](s);
    EXPECT_TRUE(s.empty()) << "kind " << keep + 1;
  }
}

TEST(FactStoreIndexes, EvidenceAndVariableValuesFindTheFirstRecordOfAKey) {
  FactStore s;
  EXPECT_EQ(s.evidence.find("t"), nullptr);
  s.evidence.add_last({"t", 0.5});
  s.evidence.add_last({"t", 0.7});
  s.evidence.add_last({"u", -1});
  ASSERT_NE(s.evidence.find("t"), nullptr);
  EXPECT_EQ(s.evidence.find("t")->certainty, 0.5);  // an appended duplicate does not count
  s.evidence.add_first({"t", 1});
  EXPECT_EQ(s.evidence.find("t")->certainty, 1);  // a pushed one does
  // The result points at the record in the table itself, not at a copy.
  EXPECT_EQ(s.evidence.find("t"), &s.evidence.front());

  auto node_is = [](const std::string& n) {
    return [n](const Evidence& e) { return e.node == n; };
  };
  // The table now holds t with 1, 0.5 and 0.7, then u. Each removal takes the front-most t, so
  // find falls back to 0.5 and, after two more removals, to null, while u stays reachable.
  s.evidence.remove_first_match(node_is("t"));
  EXPECT_EQ(s.evidence.find("t")->certainty, 0.5);
  s.evidence.remove_first_match(node_is("t"));
  s.evidence.remove_first_match(node_is("t"));
  EXPECT_EQ(s.evidence.find("t"), nullptr);
  EXPECT_EQ(s.evidence.find("u")->certainty, -1);
  EXPECT_TRUE(s.evidence.remove_first_equal({"u", -1}));
  EXPECT_EQ(s.evidence.find("u"), nullptr);

  s.varvalue.add_last({"x", 1});
  s.varvalue.add_last({"y", 2});
  s.varvalue.add_last({"x", 3});
  EXPECT_EQ(s.varvalue.find("x")->value, 1);
  EXPECT_EQ(s.varvalue.find("X"), nullptr);  // names are compared exactly
  s.varvalue.remove_all();
  EXPECT_EQ(s.varvalue.find("x"), nullptr);
  // A key whose records were all removed must be found again once it is added anew.
  s.varvalue.add_first({"x", 9});
  EXPECT_EQ(s.varvalue.find("x")->value, 9);
}

// Code that fills any table through its plain table type (a file reader, for one) must not leave
// an index behind.
template <class T>
void append_through_plain_table(Table<T>& table, T record) {
  // The call is made on a Table<T>&, so the code here knows nothing of any lookup the actual table
  // offers.
  table.add_last(std::move(record));
}
template <class T>
void push_through_plain_table(Table<T>& table, T record) {
  table.add_first(std::move(record));
}

// Changes go through the plain type and queries through the store's own table, in turn. The
// certainty found moves from 0.5 to 1 with the push, back to 0.5 when that record is removed, and
// to null at the end.
TEST(FactStoreIndexes, StayRightWhenATableIsChangedThroughItsPlainTableType) {
  FactStore s;
  append_through_plain_table<Evidence>(s.evidence, {"t", 0.5});
  ASSERT_NE(s.evidence.find("t"), nullptr);
  EXPECT_EQ(s.evidence.find("t")->certainty, 0.5);
  push_through_plain_table<Evidence>(s.evidence, {"t", 1});
  EXPECT_EQ(s.evidence.find("t")->certainty, 1);
  Table<Evidence>& plain = s.evidence;
  plain.remove_first_match([](const Evidence& e) { return e.certainty == 1; });
  EXPECT_EQ(s.evidence.find("t")->certainty, 0.5);
  plain.remove_all();
  EXPECT_EQ(s.evidence.find("t"), nullptr);
  // Direct use afterwards keeps working.
  s.evidence.add_last({"t", 0.25});
  EXPECT_EQ(s.evidence.find("t")->certainty, 0.25);
  append_through_plain_table<VarValue>(s.varvalue, {"x", 4});
  EXPECT_EQ(s.varvalue.find("x")->value, 4);
}

TEST(FactStoreIndexes, RulesByKindAndConclusionInTableOrder) {
  FactStore s;
  EXPECT_TRUE(s.rules_for("s", "h").empty());
  s.vur.add_last(rule("s", "h", "p1"));
  s.vur.add_last(rule("a", "h", "p2"));
  s.vur.add_last(rule("s", "g", "p3"));
  s.vur.add_last(rule("s", "h", "p4"));
  // Both kind and conclusion must match: p2 differs in kind and p3 in conclusion, and the two that
  // remain keep table order.
  EXPECT_EQ(premises(s.rules_for("s", "h")), (std::vector<std::string>{"p1", "p4"}));
  EXPECT_EQ(premises(s.rules_for("a", "h")), (std::vector<std::string>{"p2"}));
  EXPECT_TRUE(s.rules_for("o", "h").empty());
  EXPECT_TRUE(s.rules_for("s", "H").empty());

  // A rule pushed in front must lead the result, so adding it at the end of an existing index
  // entry would give the wrong order.
  s.vur.add_first(rule("s", "h", "p0"));
  EXPECT_EQ(premises(s.rules_for("s", "h")), (std::vector<std::string>{"p0", "p1", "p4"}));
  s.vur.remove_first_match([](const Rule& r) { return r.premise1 == "p1"; });
  EXPECT_EQ(premises(s.rules_for("s", "h")), (std::vector<std::string>{"p0", "p4"}));
  s.vur.remove_all();
  EXPECT_TRUE(s.rules_for("s", "h").empty());
  s.vur.add_last(rule("o", "h", "q"));
  EXPECT_EQ(premises(s.rules_for("o", "h")), (std::vector<std::string>{"q"}));
}

TEST(FactStoreIndexes, TerminalNodes) {
  FactStore s;
  EXPECT_FALSE(s.is_terminal("t"));
  s.terminal_node.add_last({"t"});
  s.terminal_node.add_first({"u"});
  s.terminal_node.add_last({"t"});
  EXPECT_TRUE(s.is_terminal("t"));
  EXPECT_TRUE(s.is_terminal("u"));
  EXPECT_FALSE(s.is_terminal("v"));
  // The table reads u, t, t. Removing one t must not end its being terminal, so a lookup that
  // merely forgot the name on removal would fail here.
  s.terminal_node.remove_first_equal({"t"});
  EXPECT_TRUE(s.is_terminal("t"));  // the duplicate is still there
  s.terminal_node.remove_first_equal({"t"});
  EXPECT_FALSE(s.is_terminal("t"));
  s.terminal_node.remove_all();
  EXPECT_FALSE(s.is_terminal("u"));
}

// A copy's lookups answer with the copy's own records, never with the original's.
TEST(FactStoreIndexes, ACopyLooksUpItsOwnRecords) {
  // Held by pointer so that the original can be destroyed while its copy is still in use.
  auto original = std::make_unique<FactStore>();
  fill_every_kind(*original);
  // These results are dropped on purpose: the queries make sure that any index built on first use
  // exists before the copy is taken.
  original->evidence.find("t");
  original->varvalue.find("x");
  original->rules_for("s", "h");
  original->is_terminal("t");

  FactStore copy = *original;
  // Both stores hold equal records, so only the address shows whose record was found.
  EXPECT_EQ(copy.evidence.find("t"), &copy.evidence.front());
  EXPECT_EQ(copy.varvalue.find("x"), &copy.varvalue.front());
  ASSERT_EQ(copy.rules_for("s", "h").size(), 1u);
  EXPECT_EQ(copy.rules_for("s", "h").front(), &copy.vur.front());

  // Assignment too, when the two tables happen to have seen as many changes.
  FactStore other;
  // Filled the same way as the store it is assigned from and already queried, so a count of
  // changes alone could not reveal that its index is out of date.
  fill_every_kind(other);
  other.evidence.find("t");
  other.rules_for("s", "h");
  other = copy;
  EXPECT_EQ(other.evidence.find("t"), &other.evidence.front());
  EXPECT_EQ(other.rules_for("s", "h").front(), &other.vur.front());

  // A single table assigned from another.
  FactStore third;
  third.vur.add_last(rule("s", "h", "mine"));
  third.rules_for("s", "h");
  // Only the rule table is replaced, after the store has answered for its own rule "mine"; the
  // next query must return the assigned rule.
  third.vur = copy.vur;
  ASSERT_EQ(third.rules_for("s", "h").size(), 1u);
  EXPECT_EQ(third.rules_for("s", "h").front(), &third.vur.front());

  // With the original destroyed, a lookup in the copy that still led to the original's records
  // would read freed memory.
  original.reset();
  EXPECT_EQ(copy.evidence.find("t")->certainty, 1);
  EXPECT_EQ(copy.rules_for("s", "h").front()->premise1, "t");

  FactStore moved = std::move(copy);
  // After a move too, lookups must lead to the records of the store being asked.
  EXPECT_EQ(moved.evidence.find("t"), &moved.evidence.front());
  EXPECT_EQ(moved.rules_for("s", "h").front(), &moved.vur.front());
}

}  // namespace
}  // namespace vur
