// Script paths and what the script path pattern reads out of them: one table for the Name's unit tests
// and the end-to-end run of the lists. Paths are relative and normalized (backslashes), so that a test
// can also make the file and list it.
#pragma once

#include <string_view>

namespace catalogue {

struct ScriptPathCase {
  std::string_view path;
  std::string_view database;
  std::string_view objectType;
  std::string_view objectName;
  std::string_view key;
  std::string_view text;  // a script text that holds the object name as a whole word
};

inline constexpr ScriptPathCase kScriptPathCases[] = {
    {R"(work\Sales\Procedures\dbo.GetOrders.StoredProcedure.sql)", "Sales", "StoredProcedure", "GetOrders",
     "Sales~StoredProcedure~GetOrders", "GetOrders"},
    {R"(Sales\Tables\dbo.Orders.Table.sql)", "Sales", "Table", "Orders", "Sales~Table~Orders", "Orders"},
    {R"(Sales\Tables\Orders.Table.sql)", "Sales", "Table", "Orders", "Sales~Table~Orders", "Orders"},
    // Literals in any case; the parts keep the path's case.
    {R"(Sales\Tables\DBO.Orders.Table.SQL)", "Sales", "Table", "Orders", "Sales~Table~Orders", "Orders"},
    // Another schema stays in the object name.
    {R"(Sales\Tables\hr.Employees.Table.sql)", "Sales", "Table", "hr.Employees", "Sales~Table~hr.Employees",
     "hr.Employees"},
    {R"(Sales\Tables\dbo.Order.Details.Table.sql)", "Sales", "Table", "Order.Details",
     "Sales~Table~Order.Details", "Order.Details"},
    // The database starts at the last word boundary of its folder.
    {R"(work\My-Db\Tables\dbo.Orders.Table.sql)", "Db", "Table", "Orders", "Db~Table~Orders", "Orders"},
    {R"(work\My Db\Tables\dbo.Orders.Table.sql)", "Db", "Table", "Orders", "Db~Table~Orders", "Orders"},
    {R"(work\Sales_2\Tables\dbo.Orders.Table.sql)", "Sales_2", "Table", "Orders", "Sales_2~Table~Orders",
     "Orders"},
    // Only the two folders above the file count.
    {R"(a\Sales\Tables\x\dbo.Orders.Table.sql)", "Tables", "Table", "Orders", "Tables~Table~Orders",
     "Orders"},
    // The match need not reach the end; with .sql twice the last that can end it wins.
    {R"(Sales\Tables\dbo.Orders.Table.sql.bak)", "Sales", "Table", "Orders", "Sales~Table~Orders", "Orders"},
    {R"(work\Sales\Tables\dbo.Orders.Table.sqlx)", "Sales", "Table", "Orders", "Sales~Table~Orders",
     "Orders"},
    {R"(Sales\Tables\dbo.Orders.Table.sql.old.sql)", "Sales", "old", "Orders.Table.sql",
     "Sales~old~Orders.Table.sql", "Orders.Table.sql"},
    // The prefix is given up when taking it leaves no match.
    {R"(Sales\Tables\dbo.Orders.sql)", "Sales", "Orders", "dbo", "Sales~Orders~dbo", "dbo"},
    {R"(Sales\Tables\dbo.sql.sql)", "Sales", "sql", "dbo", "Sales~sql~dbo", "dbo"},
    {R"(Sales\Tables\dbo..Table.sql)", "Sales", "Table", "dbo.", "Sales~Table~dbo.", "dbo.x"},
    // Paths that do not fit: empty parts, the key of two tildes.
    {R"(Tables\dbo.Orders.Table.sql)", "", "", "", "~~", "x"},
    {R"(dbo.Orders.Table.sql)", "", "", "", "~~", "x"},
    {R"(Sales\Tables\readme.txt)", "", "", "", "~~", "x"},
    {R"(Sales\Ta.bles\x.sql)", "", "", "", "~~", "x"},
};

}  // namespace catalogue
