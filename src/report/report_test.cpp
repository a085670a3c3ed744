/*
 * Checks the two building blocks of the report: the pattern made from an object name, and the
 * order in which catalogued names are reported. The order tests fill a Catalogue from script paths
 * and read back reportSequence, whose pointers refer to Names held by that catalogue, so it has to
 * outlive the sequence.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "report/report.h"

namespace report {
namespace {

TEST(ReferencePattern, BoundsTheNameUnchanged) {
  struct PatternCase {
    std::string_view objectName;
    std::string_view pattern;
  };
  // Nothing is escaped: the dot in Order.Details stays a wildcard, and Total( gives a pattern with
  // an unclosed group.
  const PatternCase cases[] = {
      {"Orders", R"(\bOrders\b)"}, {"", R"(\b\b)"},          {"Order.Details", R"(\bOrder.Details\b)"},
      {"Total(", R"(\bTotal(\b)"}, {R"(a\b)", R"(\ba\b\b)"},
  };
  for (const PatternCase& c : cases) EXPECT_EQ(referencePattern(c.objectName), c.pattern);
}

TEST(ReportSequence, SortsByObjectNameBytes) {
  catalogue::Catalogue catalogue;
  for (const std::string_view path :
       {R"(S\T\dbo.alpha.Table.sql)", R"(S\T\dbo.Zeta.Table.sql)", R"(S\T\dbo.Order.Table.sql)",
        R"(S\T\dbo.Orders.Table.sql)", "S\\T\\dbo.\xC3\x84pfel.Table.sql", R"(S\T\dbo.customer.Table.sql)",
        R"(S\T\dbo.Customer.Table.sql)", R"(S\T\readme.txt)"}) {
    catalogue.add(catalogue::Name(path));
  }
  std::vector<std::string> order;
  for (const catalogue::Name* name : reportSequence(catalogue)) order.push_back(name->objectName());
  // Bytes compare as unsigned values: Z (0x5A) comes before a (0x61), and the 0xC3 that starts the
  // last name comes after all ASCII. The empty name is that of readme.txt, and Order precedes
  // Orders as its prefix.
  EXPECT_EQ(order, (std::vector<std::string>{"", "Customer", "Order", "Orders", "Zeta", "alpha", "customer",
                                             "\xC3\x84pfel"}));
}

TEST(ReportSequence, KeepsEveryNameOfEqualObjectNames) {
  catalogue::Catalogue catalogue;
  for (const std::string_view path :
       {R"(Sales\Tables\dbo.Orders.Table.sql)", R"(Hr\Views\dbo.Orders.View.sql)",
        R"(Hr\Tables\dbo.Audit.Table.sql)"}) {
    catalogue.add(catalogue::Name(path));
  }
  const ReportSequence sequence = reportSequence(catalogue);
  ASSERT_EQ(sequence.size(), 3u);
  EXPECT_EQ(sequence[0]->key(), "Hr~Table~Audit");
  EXPECT_EQ(sequence[1]->objectName(), "Orders");
  EXPECT_EQ(sequence[2]->objectName(), "Orders");
  // Equal object names may come in either order, so the test asks only that the two entries are
  // different scripts.
  EXPECT_NE(sequence[1]->key(), sequence[2]->key());
}

// The sequence is sorted through name prefixes; its order, equal object names included, must be the one
// that sorting the Names themselves by opCmp gives from the same catalogue.
TEST(ReportSequence, OrdersAsSortingTheNamesByOpCmp) {
  catalogue::Catalogue catalogue;
  // Employee fills the eight prefix bytes exactly, so it ties with EmployeePrice and
  // EmployeePrices and opCmp has to decide; Employe is padded with a zero and sorts before them on
  // the prefix alone.
  const std::string_view objects[] = {"Employee",  "EmployeePrice", "EmployeePrices", "Employe", "EmployeeP",
                                      "Employee_", "Order",         "Order Details",  "a\0b",    "a",
                                      "a\0",       "\xC3\x84rzte",  "\xC3\x84r",      "Zeta",    "zeta",
                                      ""};
  for (const std::string_view database : {"Sales", "Hr", "Finance"}) {
    for (const std::string_view object : objects) {
      catalogue.add(
          catalogue::Name(std::string(database) + "\\Tables\\dbo." + std::string(object) + ".Table.sql"));
    }
  }
  ReportSequence direct;
  // Collected in the same key order as reportSequence uses, because std::sort is not stable and
  // where equal names land depends on where they started.
  catalogue.forEachByKey([&direct](const catalogue::Name& name) { direct.push_back(&name); });
  std::sort(direct.begin(), direct.end(), [](const catalogue::Name* left, const catalogue::Name* right) {
    return left->opCmp(*right) < 0;
  });
  // Compares pointers, so names that are equal across the three databases must also land in the
  // same places.
  EXPECT_EQ(reportSequence(catalogue), direct);
}

TEST(ReportSequence, IsEmptyForAnEmptyCatalogue) {
  EXPECT_TRUE(reportSequence({}).empty());
}

}  // namespace
}  // namespace report
