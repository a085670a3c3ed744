// Command-line names against a small catalogue: keys, names with and without schema, database.name,
// letter case under simple folding, names that several objects carry, and the suggestions for a miss.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deps/graph/graph.h"

namespace deps {
namespace {

// Two databases each hold an Orders table, one table carries a schema in its name, and a schema
// object is called like its database. The expected lists below rest on these exact entries:
// another name close to a misspelt one would change the suggestions.
Graph catalogue() {
  const char* const objects[][3] = {
      {"Sales", "Table", "Orders"},
      {"Archive", "Table", "Orders"},
      {"Sales", "Table", "OrderLines"},
      {"Hr", "Table", "hr.Employees"},
      {"Sales", "Table", "Ärzte"},
      {"Sales", "View", "Kunde"},
      {"Sales", "Schema", "Sales"},
      {"Sales", "Table", "Customer"},
      {"Sales", "StoredProcedure", "GetOrders"},
  };
  std::vector<GraphNode> nodes;
  for (const auto& [database, type, name] : objects) {
    nodes.push_back({std::string(database) + "~" + type + "~" + name, database, type, name});
  }
  return buildGraph(std::move(nodes), {});
}

// Keeps the order of the indexes, so comparing its result also checks that matches and suggestions
// come in the right order.
std::vector<std::string> keys(const Graph& graph, const std::vector<NodeIndex>& nodes) {
  std::vector<std::string> found;
  for (NodeIndex node : nodes) found.push_back(graph.nodes[node].key);
  return found;
}

TEST(NameLookup, FindsEveryObjectANameNames) {
  const struct {
    const char* name;
    std::vector<std::string> expected;
  } cases[] = {
      {"Sales~Table~Orders", {"Sales~Table~Orders"}},
      {"sales~table~orders", {"Sales~Table~Orders"}},
      {"Orders", {"Archive~Table~Orders", "Sales~Table~Orders"}},
      {"ORDERS", {"Archive~Table~Orders", "Sales~Table~Orders"}},
      {"dbo.Orders", {"Archive~Table~Orders", "Sales~Table~Orders"}},
      {"Archive.Orders", {"Archive~Table~Orders"}},
      {"Archive.dbo.orders", {"Archive~Table~Orders"}},
      {"hr.Employees", {"Hr~Table~hr.Employees"}},
      {"Hr.hr.Employees", {"Hr~Table~hr.Employees"}},
      {"ÄRZTE", {"Sales~Table~Ärzte"}},
      {"\u212Aunde", {"Sales~View~Kunde"}},  // the Kelvin sign folds to k
      {"Sales", {"Sales~Schema~Sales"}},
      {"Sales.Sales", {"Sales~Schema~Sales"}},
  };
  const Graph graph = catalogue();
  for (const auto& c : cases) {
    const NameLookup lookup = lookupName(graph, c.name);
    EXPECT_EQ(keys(graph, lookup.matches), c.expected) << c.name;
    // lookupName returns as soon as it has a match, before it measures a distance.
    EXPECT_TRUE(lookup.closest.empty()) << c.name;
  }
}

// The byte 0xFF folds to a character that equals no other, so its distance to a name is that
// name's length. Sales, Ärzte and Kunde tie at 5, and key order puts the Schema key before the
// Table key and that before the View key; a count of 2 drops Kunde. The name containing ~ is
// measured against keys, the others against name and database.name.
TEST(NameLookup, OffersTheNearestNamesForAMiss) {
  const struct {
    const char* name;
    std::size_t count;
    std::vector<std::string> expected;
  } cases[] = {
      {"Ordrs", 2, {"Archive~Table~Orders", "Sales~Table~Orders"}},
      {"Ordrs", 1, {"Archive~Table~Orders"}},
      {"Sales.Custmer", 1, {"Sales~Table~Customer"}},
      {"Sales~Table~Orderlines2", 1, {"Sales~Table~OrderLines"}},
      {"\xff", 2, {"Sales~Schema~Sales", "Sales~Table~Ärzte"}},
  };
  const Graph graph = catalogue();
  for (const auto& c : cases) {
    const NameLookup lookup = lookupName(graph, c.name, c.count);
    EXPECT_TRUE(lookup.matches.empty()) << c.name;
    EXPECT_EQ(keys(graph, lookup.closest), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace deps
