/*
 * Table-driven tests of the comparison, the text hash and the dangling search. Trees are written
 * as short strings that a helper turns into DiffTree values, and expected results are indexes into
 * those lists. The dangling cases share one index built from two removed and three HEAD objects,
 * and describe each reference found as a line of text, so that a failure shows its place, its
 * chain and its targets.
 */
#include "deps/diff/diff.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace deps {
namespace {

// A tree from "key:hash" objects, "from>to" edges and cycles of keys.
DiffTree tree(const std::vector<std::string>& objects, const std::vector<std::string>& edges = {},
              const std::vector<std::vector<std::string>>& cycles = {}) {
  DiffTree built;
  for (const std::string& object : objects) {
    const std::size_t colon = object.find(':');
    built.objects.push_back(
        {object.substr(0, colon), object.substr(0, colon) + ".sql", std::stoull(object.substr(colon + 1))});
  }
  for (const std::string& edge : edges) {
    const std::size_t arrow = edge.find('>');
    // Finds an object's position by key, so objects must be built before edges. An unknown key
    // throws, which makes a mistyped case fail instead of testing another edge.
    const auto index = [&](const std::string& key) {
      for (std::size_t i = 0; i < built.objects.size(); ++i) {
        if (built.objects[i].key == key) return i;
      }
      throw std::logic_error("no object " + key);
    };
    built.edges.push_back({index(edge.substr(0, arrow)), index(edge.substr(arrow + 1))});
  }
  built.cycles = cycles;
  return built;
}

TEST(CompareTrees, TellsEachGroupApartByKey) {
  struct Case {
    const char* name;
    DiffTree base;
    DiffTree head;
    std::vector<std::size_t> added, removed;
    std::vector<std::pair<std::size_t, std::size_t>> changed;
    std::vector<std::size_t> edgesAdded, edgesRemoved, newCycles;
  };
  // Expected values follow the order of Case's fields. In "edges by pair, not by order" HEAD lists
  // B>C, A>C, C>A: B>C exists in BASE at another position, so edges 1 and 2 are added, while
  // BASE's edge 0, A>B, is removed.
  const Case cases[] = {
      {"the same tree",
       tree({"A:1", "B:2"}, {"A>B"}, {{"A", "B"}}),
       tree({"A:1", "B:2"}, {"A>B"}, {{"A", "B"}}),
       {},
       {},
       {},
       {},
       {},
       {}},
      {"one text changed", tree({"A:1", "B:2"}), tree({"A:1", "B:3"}), {}, {}, {{1, 1}}, {}, {}, {}},
      {"moved in the lists, same text", tree({"A:1", "B:2"}), tree({"B:2", "A:1"}), {}, {}, {}, {}, {}, {}},
      {"added and removed",
       tree({"A:1", "B:2", "C:3"}),
       tree({"A:1", "D:4", "C:3"}),
       {1},
       {1},
       {},
       {},
       {},
       {}},
      {"edges by pair, not by order",
       tree({"A:1", "B:2", "C:3"}, {"A>B", "B>C"}),
       tree({"A:1", "B:2", "C:3"}, {"B>C", "A>C", "C>A"}),
       {},
       {},
       {},
       {1, 2},
       {0},
       {}},
      {"a direction is its own edge",
       tree({"A:1", "B:2"}, {"A>B"}),
       tree({"A:1", "B:2"}, {"B>A"}),
       {},
       {},
       {},
       {0},
       {0},
       {}},
      {"a cycle that grew is new",
       tree({"A:1", "B:2", "C:3"}, {}, {{"A", "B"}}),
       tree({"A:1", "B:2", "C:3"}, {}, {{"A", "B", "C"}}),
       {},
       {},
       {},
       {},
       {},
       {0}},
      {"a cycle broken is not reported",
       tree({"A:1", "B:2"}, {}, {{"A", "B"}}),
       tree({"A:1", "B:2"}),
       {},
       {},
       {},
       {},
       {},
       {}},
      {"empty trees", tree({}), tree({}), {}, {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    const TreeChanges changes = compareTrees(c.base, c.head);
    EXPECT_EQ(changes.added, c.added) << c.name;
    EXPECT_EQ(changes.removed, c.removed) << c.name;
    // ObjectPair has no equality operator, so the pairs are copied into std::pair for EXPECT_EQ to
    // compare.
    std::vector<std::pair<std::size_t, std::size_t>> changed;
    for (const ObjectPair& pair : changes.changed) changed.emplace_back(pair.base, pair.head);
    EXPECT_EQ(changed, c.changed) << c.name;
    EXPECT_EQ(changes.edgesAdded, c.edgesAdded) << c.name;
    EXPECT_EQ(changes.edgesRemoved, c.edgesRemoved) << c.name;
    EXPECT_EQ(changes.newCycles, c.newCycles) << c.name;
    // removedObjects is also called directly, as it can be used without a full comparison and must
    // give the same answer.
    EXPECT_EQ(removedObjects(c.base.objects, c.head.objects), c.removed) << c.name;
  }
}

TEST(NormalisedTextHash, LineEndsHashAlikeAndTextDoesNot) {
  struct Case {
    std::string a, b;
    bool same;
  };
  // The unequal cases show that only the kind of line end is ignored, not the number of them:
  // "a\r\n\n" reads as "a\n\n", which differs from "a\n".
  const Case cases[] = {
      {"SELECT 1\nGO\n", "SELECT 1\r\nGO\r\n", true},
      {"SELECT 1\nGO", "SELECT 1\rGO", true},
      {"a\r\n\r\nb", "a\n\nb", true},
      {"a\r\r\nb", "a\n\nb", true},
      {"", "", true},
      {"SELECT 1\n", "SELECT 2\n", false},
      {"SELECT 1\n", "SELECT 1\n\n", false},
      {"SELECT 1", "SELECT 1\n", false},
      {"a\n", "a\r\n\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalisedTextHash(c.a) == normalisedTextHash(c.b), c.same) << c.a << " / " << c.b;
  }
}

// Positions here are the numbers after "->" in the expected strings: 0 is Customer of Sales, 1 is
// Staff of Hr.
const IndexedObject kRemoved[] = {
    {"Sales~Table~Customer", "Sales", "Table", "Customer"},
    {"Hr~Table~Staff", "Hr", "Table", "Staff"},
};
// The first entry is the object whose script the cases stand for, so unqualified names are looked
// up from Sales. Hr also has a Customer, which must not be confused with the removed one in Sales.
const IndexedObject kHead[] = {
    {"Sales~View~CustomerOrders", "Sales", "View", "CustomerOrders"},
    {"Hr~Table~Customer", "Hr", "Table", "Customer"},
    {"Sales~Table~Orders", "Sales", "Table", "Orders"},
};

TEST(DanglingReferences, NameRemovedObjectsOnlyWhereHeadResolvesNothing) {
  const std::vector<IndexedObject> objects = danglingIndexObjects(kRemoved, kHead);
  const ObjectIndex index(objects);
  // Comment and string contexts are left out, which is why the case naming Customer only in a
  // comment and a PRINT literal expects nothing.
  const ContextSet codeAndDynamic = ContextSet{}.with(Context::code).with(Context::dynamic);
  struct Case {
    const char* text;
    std::vector<Reference> head;  // HEAD's own search at the same places
    std::vector<std::string> expected;
  };
  Reference resolvedAt1x15;
  resolvedAt1x15.line = 1;
  resolvedAt1x15.column = 15;
  resolvedAt1x15.to = {1};
  // The same query gives a finding without a HEAD result and none with one at 1:15. Inside EXEC
  // the column still counts from the start of the script: the inner text begins at column 7, so
  // Customer is at 21. Orders and CustomerOrders exist in HEAD and yield nothing, because HEAD
  // objects enter the index without names.
  const Case cases[] = {
      {"SELECT * FROM dbo.Customer JOIN Orders ON 1 = 1", {}, {"1:15 dbo.Customer -> 0"}},
      {"SELECT * FROM dbo.Customer", {resolvedAt1x15}, {}},
      {"-- Customer\nPRINT 'Customer'", {}, {}},
      {"EXEC('SELECT * FROM Customer')", {}, {"1:21 Customer -> 0"}},
      {"SELECT * FROM Hr.dbo.Staff, CustomerOrders", {}, {"1:15 Hr.dbo.Staff -> 1"}},
      {"SELECT * FROM Orders", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> found;
    for (const Reference& reference :
         danglingReferences(index, std::size(kRemoved), c.text, c.head, codeAndDynamic)) {
      // Each reference becomes "line:column text -> targets", for example "1:15 Hr.dbo.Staff ->
      // 1". All targets are appended, so an extra one would break the match.
      std::string described = std::to_string(reference.line);
      described.append(":")
          .append(std::to_string(reference.column))
          .append(" ")
          .append(reference.text)
          .append(" ->");
      for (std::size_t to : reference.to) described.append(" ").append(std::to_string(to));
      found.push_back(described);
    }
    EXPECT_EQ(found, c.expected) << c.text;
  }
}

}  // namespace
}  // namespace deps
