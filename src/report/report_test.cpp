#include <gtest/gtest.h>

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
    catalogue::Name name(path);
    std::string key = name.key();
    catalogue.try_emplace(std::move(key), std::move(name));
  }
  std::vector<std::string> order;
  for (const catalogue::Name* name : reportSequence(catalogue)) order.push_back(name->objectName());
  EXPECT_EQ(order, (std::vector<std::string>{"", "Customer", "Order", "Orders", "Zeta", "alpha", "customer",
                                             "\xC3\x84pfel"}));
}

TEST(ReportSequence, KeepsEveryNameOfEqualObjectNames) {
  catalogue::Catalogue catalogue;
  for (const std::string_view path :
       {R"(Sales\Tables\dbo.Orders.Table.sql)", R"(Hr\Views\dbo.Orders.View.sql)",
        R"(Hr\Tables\dbo.Audit.Table.sql)"}) {
    catalogue::Name name(path);
    std::string key = name.key();
    catalogue.try_emplace(std::move(key), std::move(name));
  }
  const ReportSequence sequence = reportSequence(catalogue);
  ASSERT_EQ(sequence.size(), 3u);
  EXPECT_EQ(sequence[0]->key(), "Hr~Table~Audit");
  EXPECT_EQ(sequence[1]->objectName(), "Orders");
  EXPECT_EQ(sequence[2]->objectName(), "Orders");
  EXPECT_NE(sequence[1]->key(), sequence[2]->key());
}

TEST(ReportSequence, IsEmptyForAnEmptyCatalogue) {
  EXPECT_TRUE(reportSequence({}).empty());
}

}  // namespace
}  // namespace report
