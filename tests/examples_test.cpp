// The shipped example tree, run as the README shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness.h"

namespace {

// The checkout holding this file: the run starts there, with the root examples.
std::string sourceTree() {
  // Two steps up lead from tests/examples_test.cpp to tests and then to the checkout, so the count
  // depends on how deep this file lies; tests/deps/readme_test.cpp needs three. The path is only
  // as absolute as the one the compiler was given, and the harness changes to it before starting
  // the tool.
  return std::filesystem::path(__FILE__).parent_path().parent_path().string();
}

// Each numbered block gives a script's path, then its object after one tab, then the objects it
// refers to after two, its own among them even when it names no other (Products). Blocks and
// references are ordered by name, not by database, with capitals before small letters: OrderLines,
// OrderTotal, Orders, because T sorts before s. References may cross databases, as from
// Sales~Table~Orders to Hr~Table~Employees. Of the two objects called Reporting, the schema comes
// before the role, and each script lists both.
TEST(Examples, TheExampleTreeGivesItsReport) {
  // The root is given relative to the checkout because the expected paths begin with it: an
  // absolute root would put the machine's own directory into the expected text.
  const e2e::RunResult result = e2e::runTool({"--d=examples"}, sourceTree());
  // The whole of standard error is compared, so adding a script to the examples changes the total
  // in each heading and the numbers of the blocks that sort after it. CancelOrder's script is
  // missing on purpose: it gets a warning ahead of the first block and no number, so it is not
  // among the 19. The backslashes hold for both builds; only the line ends differ, and streamLines
  // supplies those.
  EXPECT_EQ(
      result.err,
      e2e::streamLines({
          "Warning: File does not exist: 'examples\\Sales\\Procedures\\dbo.CancelOrder.StoredProcedure.sql'",
          "1 of 19: examples\\Sales\\Procedures\\dbo.AddOrderLine.StoredProcedure.sql",
          "\tSales~StoredProcedure~AddOrderLine",
          "\t\tSales~StoredProcedure~AddOrderLine",
          "\t\tSales~Table~OrderLines",
          "\t\tSales~Table~Products",
          "2 of 19: examples\\Sales\\Procedures\\dbo.ArchiveOrders.StoredProcedure.sql",
          "\tSales~StoredProcedure~ArchiveOrders",
          "\t\tSales~StoredProcedure~ArchiveOrders",
          "\t\tSales~Table~Customer",
          "\t\tSales~Table~OrderLines",
          "\t\tSales~Table~Orders",
          "\t\tSales~Table~Products",
          "\t\tSales~StoredProcedure~ShipOrder",
          "3 of 19: examples\\Sales\\Tables\\dbo.Customer.Table.sql",
          "\tSales~Table~Customer",
          "\t\tSales~Table~Customer",
          "4 of 19: examples\\Sales\\Views\\dbo.CustomerOrders.View.sql",
          "\tSales~View~CustomerOrders",
          "\t\tSales~Table~Customer",
          "\t\tSales~View~CustomerOrders",
          "\t\tSales~UserDefinedFunction~OrderTotal",
          "\t\tSales~Table~Orders",
          "5 of 19: examples\\Hr\\Tables\\dbo.Departments.Table.sql",
          "\tHr~Table~Departments",
          "\t\tHr~Table~Departments",
          "6 of 19: examples\\Hr\\Views\\dbo.EmployeeDirectory.View.sql",
          "\tHr~View~EmployeeDirectory",
          "\t\tHr~Table~Departments",
          "\t\tHr~View~EmployeeDirectory",
          "\t\tHr~Table~Employees",
          "7 of 19: examples\\Hr\\Tables\\dbo.Employees.Table.sql",
          "\tHr~Table~Employees",
          "\t\tHr~Table~Departments",
          "\t\tHr~Table~Employees",
          "8 of 19: examples\\Sales\\Procedures\\dbo.GetOrders.StoredProcedure.sql",
          "\tSales~StoredProcedure~GetOrders",
          "\t\tHr~Table~Employees",
          "\t\tSales~StoredProcedure~GetOrders",
          "\t\tSales~UserDefinedFunction~OrderTotal",
          "\t\tSales~Table~Orders",
          "9 of 19: examples\\Hr\\Functions\\dbo.Headcount.UserDefinedFunction.sql",
          "\tHr~UserDefinedFunction~Headcount",
          "\t\tHr~Table~Employees",
          "\t\tHr~UserDefinedFunction~Headcount",
          // Saved as UTF-16LE.
          "10 of 19: examples\\Hr\\Procedures\\dbo.HireEmployee.StoredProcedure.sql",
          "\tHr~StoredProcedure~HireEmployee",
          "\t\tHr~Table~Departments",
          "\t\tHr~Table~Employees",
          "\t\tHr~UserDefinedFunction~Headcount",
          "\t\tHr~StoredProcedure~HireEmployee",
          "11 of 19: examples\\Sales\\Tables\\dbo.OrderLines.Table.sql",
          "\tSales~Table~OrderLines",
          "\t\tSales~Table~OrderLines",
          "\t\tSales~Table~Orders",
          "\t\tSales~Table~Products",
          "12 of 19: examples\\Sales\\Functions\\dbo.OrderTotal.UserDefinedFunction.sql",
          "\tSales~UserDefinedFunction~OrderTotal",
          "\t\tSales~Table~OrderLines",
          "\t\tSales~UserDefinedFunction~OrderTotal",
          "13 of 19: examples\\Sales\\Tables\\dbo.Orders.Table.sql",
          "\tSales~Table~Orders",
          "\t\tSales~Table~Customer",
          "\t\tHr~Table~Employees",
          "\t\tSales~Table~Orders",
          "14 of 19: examples\\Sales\\Tables\\dbo.Products.Table.sql",
          "\tSales~Table~Products",
          "\t\tSales~Table~Products",
          "15 of 19: examples\\Sales\\Views\\dbo.RecentCustomerOrders.View.sql",
          "\tSales~View~RecentCustomerOrders",
          "\t\tSales~View~CustomerOrders",
          "\t\tSales~Table~Orders",
          "\t\tSales~View~RecentCustomerOrders",
          "\t\tSales~Schema~Reporting",
          "\t\tSales~Role~Reporting",
          "16 of 19: examples\\Sales\\Security\\Reporting.Schema.sql",
          "\tSales~Schema~Reporting",
          "\t\tSales~Schema~Reporting",
          "\t\tSales~Role~Reporting",
          "17 of 19: examples\\Sales\\Security\\Reporting.Role.sql",
          "\tSales~Role~Reporting",
          "\t\tSales~Schema~Reporting",
          "\t\tSales~Role~Reporting",
          "18 of 19: examples\\Sales\\Procedures\\dbo.ShipOrder.StoredProcedure.sql",
          "\tSales~StoredProcedure~ShipOrder",
          "\t\tSales~StoredProcedure~ArchiveOrders",
          "\t\tSales~Table~Orders",
          "\t\tSales~StoredProcedure~ShipOrder",
          "19 of 19: examples\\Hr\\Functions\\dbo.YearsOfService.UserDefinedFunction.sql",
          "\tHr~UserDefinedFunction~YearsOfService",
          "\t\tHr~UserDefinedFunction~YearsOfService",
      }));
  // The report and the warning both belong on standard error, so text here means that something
  // went to the wrong stream.
  EXPECT_EQ(result.out, "");
  // A missing script is a warning and not a failure, so the status stays 0. This also rules out
  // the harness's own statuses, such as 127 for a tool that could not be started.
  EXPECT_EQ(result.status, 0);
}

}  // namespace
