// Contexts and resolution through the real executable: one script that names Orders in every way T-SQL
// allows gives exactly these records in every format, and the resolutions each show on a small tree of
// three databases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

// Sales: the tables Orders and OrdersArchive and a procedure naming Orders in each context and in the
// forms that are no reference (#Orders, @Orders) or another object (OrdersArchive).
void writeContextsTree(const e2e::FixtureTree& tree) {
  // The root list names the database directories, and each of those has a list of its own scripts.
  // The lists use backslashes, while the files are written with slashes.
  tree.write("filelist.txt", "Sales\n");
  // The order here is the order of the records in the expected outputs: Orders, OrdersArchive,
  // UseOrders.
  tree.write("Sales/filelist.txt",
             "Tables\\dbo.Orders.Table.sql\nTables\\dbo.OrdersArchive.Table.sql\n"
             "Procedures\\dbo.UseOrders.StoredProcedure.sql\n");
  tree.write("Sales/Tables/dbo.Orders.Table.sql", "CREATE TABLE dbo.Orders (Id int);\n");
  tree.write("Sales/Tables/dbo.OrdersArchive.Table.sql", "CREATE TABLE dbo.OrdersArchive (Id int);\n");
  tree.write("Sales/Procedures/dbo.UseOrders.StoredProcedure.sql",
             "CREATE PROCEDURE dbo.UseOrders AS\n"
             "SELECT * FROM dbo.Orders;\n"
             "SELECT * FROM [dbo].[Orders];\n"
             "-- Orders\n"
             "/* a /* Orders */ b */\n"
             "SELECT 'Orders';\n"
             "EXEC(N'SELECT * FROM Orders');\n"
             "DECLARE @sql nvarchar(100) = N'DELETE Orders';\n"
             "EXEC(@sql);\n"
             "SELECT * FROM #Orders;\n"
             "SELECT @Orders;\n"
             "SELECT * FROM OrdersArchive;\n");
}

// One run of the tool: its arguments and the whole of its standard output.
struct Expected {
  std::vector<std::string> arguments;
  std::string out;
};

// Runs each case on the same tree and compares status, output and messages exactly. One summary
// serves all cases, because it counts what the scan found and not what a format or a choice of
// contexts lets through.
void expectOutputs(const e2e::FixtureTree& tree, const std::vector<Expected>& cases,
                   const std::string& summary) {
  for (const Expected& c : cases) {
    const e2e::RunResult result = e2e::runTool(c.arguments, tree.root());
    // Joined only to label a failed check with the command that caused it.
    std::string command;
    for (const std::string& word : c.arguments) command += word + " ";
    EXPECT_EQ(result.status, 0) << command;
    EXPECT_EQ(result.out, c.out) << command;
    EXPECT_EQ(result.err, e2e::streamLines({summary})) << command;
  }
}

const std::string kSummary = "sqlxdeps: 3 scripts read, 11 references found, 0 warnings";

// The same 11 records in four formats. The two JSON forms are put together from one list, while
// the table and the CSV are written out, so a changed record has to be changed in three places.
TEST(DepsContexts, RefsInEveryFormat) {
  e2e::FixtureTree tree;
  writeContextsTree(tree);
  // Line and column of each chain's first character; the string's text and the executed texts (EXEC(...)
  // and the variable that EXEC(@sql) runs later) are lexed as T-SQL.
  const std::string text =
      "from                             file                                                line  column  "
      "context  text               to                               also  resolution     self\n"
      "Sales~Table~Orders               Sales\\Tables\\dbo.Orders.Table.sql                      1      14  "
      "code     dbo.Orders         Sales~Table~Orders                     same-database  true\n"
      "Sales~Table~OrdersArchive        Sales\\Tables\\dbo.OrdersArchive.Table.sql               1      14  "
      "code     dbo.OrdersArchive  Sales~Table~OrdersArchive              same-database  true\n"
      "Sales~StoredProcedure~UseOrders  Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql     1      18  "
      "code     dbo.UseOrders      Sales~StoredProcedure~UseOrders        same-database  true\n"
      "Sales~StoredProcedure~UseOrders  Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql     2      15  "
      "code     dbo.Orders         Sales~Table~Orders                     same-database  false\n"
      "Sales~StoredProcedure~UseOrders  Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql     3      15  "
      "code     [dbo].[Orders]     Sales~Table~Orders                     same-database  false\n"
      "Sales~StoredProcedure~UseOrders  Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql     4       4  "
      "comment  Orders             Sales~Table~Orders                     same-database  false\n"
      "Sales~StoredProcedure~UseOrders  Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql     5       9  "
      "comment  Orders             Sales~Table~Orders                     same-database  false\n"
      "Sales~StoredProcedure~UseOrders  Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql     6       9  "
      "string   Orders             Sales~Table~Orders                     same-database  false\n"
      "Sales~StoredProcedure~UseOrders  Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql     7      22  "
      "dynamic  Orders             Sales~Table~Orders                     same-database  false\n"
      "Sales~StoredProcedure~UseOrders  Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql     8      39  "
      "dynamic  Orders             Sales~Table~Orders                     same-database  false\n"
      "Sales~StoredProcedure~UseOrders  Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql    12      15  "
      "code     OrdersArchive      Sales~Table~OrdersArchive              same-database  false\n";
  // Makes one record without a line end, so that both JSON forms can use it. The list of other
  // objects is empty and the resolution fixed, because this tree has one database and no two
  // objects of the same name. The strings go in as they are, so a file path must come already
  // escaped for JSON.
  const auto json = [](const std::string& from, const std::string& file, int line, int column,
                       const std::string& context, const std::string& chain, const std::string& to,
                       const std::string& self) {
    return "{\"from\":\"" + from + "\",\"file\":\"" + file + "\",\"line\":" + std::to_string(line) +
           ",\"column\":" + std::to_string(column) + ",\"context\":\"" + context + "\",\"text\":\"" + chain +
           "\",\"to\":[\"" + to + "\"],\"also\":[],\"resolution\":\"same-database\",\"self\":" + self + "}";
  };
  // In a raw string both backslashes stay, which is how JSON writes one. The table and the CSV use
  // ordinary literals, where the same two characters stand for a single backslash.
  const std::string orders = R"(Sales\\Tables\\dbo.Orders.Table.sql)";
  const std::string archive = R"(Sales\\Tables\\dbo.OrdersArchive.Table.sql)";
  const std::string use = R"(Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql)";
  const std::string proc = "Sales~StoredProcedure~UseOrders";
  const std::vector<std::string> objects = {
      json("Sales~Table~Orders", orders, 1, 14, "code", "dbo.Orders", "Sales~Table~Orders", "true"),
      json("Sales~Table~OrdersArchive", archive, 1, 14, "code", "dbo.OrdersArchive",
           "Sales~Table~OrdersArchive", "true"),
      json(proc, use, 1, 18, "code", "dbo.UseOrders", proc, "true"),
      json(proc, use, 2, 15, "code", "dbo.Orders", "Sales~Table~Orders", "false"),
      json(proc, use, 3, 15, "code", "[dbo].[Orders]", "Sales~Table~Orders", "false"),
      json(proc, use, 4, 4, "comment", "Orders", "Sales~Table~Orders", "false"),
      json(proc, use, 5, 9, "comment", "Orders", "Sales~Table~Orders", "false"),
      json(proc, use, 6, 9, "string", "Orders", "Sales~Table~Orders", "false"),
      json(proc, use, 7, 22, "dynamic", "Orders", "Sales~Table~Orders", "false"),
      json(proc, use, 8, 39, "dynamic", "Orders", "Sales~Table~Orders", "false"),
      json(proc, use, 12, 15, "code", "OrdersArchive", "Sales~Table~OrdersArchive", "false"),
  };
  // JSONL is the bare records, one to a line. The JSON document wraps the same records in an
  // array, indented by four spaces.
  std::string jsonl, document = "{\n  \"refs\": [\n";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    jsonl += objects[i] + "\n";
    // JSON allows no comma after the last element, so the last record gets only its line end.
    document += "    " + objects[i] + (i + 1 < objects.size() ? ",\n" : "\n");
  }
  document += "  ]\n}\n";
  // RFC 4180: CR LF after each row.
  const std::string csv =
      "from,file,line,column,context,text,to,also,resolution,self\r\n"
      "Sales~Table~Orders,Sales\\Tables\\dbo.Orders.Table.sql,1,14,code,dbo.Orders,Sales~Table~Orders,,same-"
      "database,true\r\n"
      "Sales~Table~OrdersArchive,Sales\\Tables\\dbo.OrdersArchive.Table.sql,1,14,code,dbo.OrdersArchive,"
      "Sales~Table~OrdersArchive,,same-database,true\r\n"
      "Sales~StoredProcedure~UseOrders,Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql,1,18,code,dbo."
      "UseOrders,Sales~StoredProcedure~UseOrders,,same-database,true\r\n"
      "Sales~StoredProcedure~UseOrders,Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql,2,15,code,dbo."
      "Orders,Sales~Table~Orders,,same-database,false\r\n"
      "Sales~StoredProcedure~UseOrders,Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql,3,15,code,[dbo].["
      "Orders],Sales~Table~Orders,,same-database,false\r\n"
      "Sales~StoredProcedure~UseOrders,Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql,4,4,comment,"
      "Orders,Sales~Table~Orders,,same-database,false\r\n"
      "Sales~StoredProcedure~UseOrders,Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql,5,9,comment,"
      "Orders,Sales~Table~Orders,,same-database,false\r\n"
      "Sales~StoredProcedure~UseOrders,Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql,6,9,string,"
      "Orders,Sales~Table~Orders,,same-database,false\r\n"
      "Sales~StoredProcedure~UseOrders,Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql,7,22,dynamic,"
      "Orders,Sales~Table~Orders,,same-database,false\r\n"
      "Sales~StoredProcedure~UseOrders,Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql,8,39,dynamic,"
      "Orders,Sales~Table~Orders,,same-database,false\r\n"
      "Sales~StoredProcedure~UseOrders,Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql,12,15,code,"
      "OrdersArchive,Sales~Table~OrdersArchive,,same-database,false\r\n";
  // The format is given once as --format=json and otherwise as two words, so both ways of writing
  // an option are covered.
  expectOutputs(tree,
                {{{"refs"}, text},
                 {{"refs", "--format", "jsonl"}, jsonl},
                 {{"refs", "--format=json"}, document},
                 {{"refs", "--format", "csv"}, csv}},
                kSummary);
}

// Edges count code and dynamic references (the default contexts); self references make none. The text
// table is laid out before the scan: keys as wide as nine in ten of the catalogue's (here all three), numbers
// as wide as their headers and at least six.
TEST(DepsContexts, EdgesInEveryFormat) {
  e2e::FixtureTree tree;
  writeContextsTree(tree);
  const std::string proc = "Sales~StoredProcedure~UseOrders";
  const std::string toOrders = "{\"from\":\"" + proc +
                               "\",\"to\":\"Sales~Table~Orders\",\"code\":2,\"dynamic\":2,\"string\":0,"
                               "\"comment\":0,\"line\":2,\"column\":15}";
  const std::string toArchive =
      "{\"from\":\"" + proc +
      "\",\"to\":\"Sales~Table~OrdersArchive\",\"code\":1,\"dynamic\":0,\"string\":0,"
      "\"comment\":0,\"line\":12,\"column\":15}";
  expectOutputs(
      tree,
      {{{"edges"},
        "from                             to                                 code  dynamic  string  "
        "comment    line  column\n"
        "Sales~StoredProcedure~UseOrders  Sales~Table~Orders                    2        2       0  "
        "      0       2      15\n"
        "Sales~StoredProcedure~UseOrders  Sales~Table~OrdersArchive             1        0       0  "
        "      0      12      15\n"},
       {{"edges", "--format", "jsonl"}, toOrders + "\n" + toArchive + "\n"},
       {{"edges", "--format", "json"},
        "{\n  \"edges\": [\n    " + toOrders + ",\n    " + toArchive + "\n  ]\n}\n"},
       {{"edges", "--format", "csv"},
        "from,to,code,dynamic,string,comment,line,column\r\n"
        "Sales~StoredProcedure~UseOrders,Sales~Table~Orders,2,2,0,0,2,15\r\n"
        "Sales~StoredProcedure~UseOrders,Sales~Table~OrdersArchive,1,0,0,0,12,15\r\n"},
       {{"edges", "--context", "comment,string", "--format", "csv"},
        "from,to,code,dynamic,string,comment,line,column\r\n"
        "Sales~StoredProcedure~UseOrders,Sales~Table~Orders,0,0,1,2,4,4\r\n"},
       {{"edges", "--format", "dot"},
        "digraph sqlxdeps {\n"
        "  rankdir=LR;\n"
        "  node [fontname=\"Helvetica\" fontsize=10];\n"
        "  subgraph \"cluster_Sales\" {\n"
        "    label=\"Sales\";\n"
        "    \"Sales~Table~Orders\" [label=\"Orders\" shape=box];\n"
        "    \"Sales~Table~OrdersArchive\" [label=\"OrdersArchive\" shape=box];\n"
        "    \"Sales~StoredProcedure~UseOrders\" [label=\"UseOrders\" shape=component];\n"
        "  }\n"
        "  \"Sales~StoredProcedure~UseOrders\" -> \"Sales~Table~Orders\";\n"
        "  \"Sales~StoredProcedure~UseOrders\" -> \"Sales~Table~OrdersArchive\";\n"
        "}\n"},
       {{"edges", "--format", "mermaid"},
        "graph LR\n"
        "  subgraph d0[\"Sales\"]\n"
        "    n0[\"Orders\"]\n"
        "    n1[\"OrdersArchive\"]\n"
        "    n2[[\"UseOrders\"]]\n"
        "  end\n"
        "  n2 --> n0\n"
        "  n2 --> n1\n"}},
      kSummary);
}

// Out and in count the references of the default contexts between different objects.
TEST(DepsContexts, ObjectsInEveryFormat) {
  e2e::FixtureTree tree;
  writeContextsTree(tree);
  // Raw strings, so that the quotes need no escape and the doubled backslashes reach the expected
  // JSON as they stand.
  const std::string records[] = {
      R"({"key":"Sales~Table~Orders","database":"Sales","type":"Table","name":"Orders","file":"Sales\\Tables\\dbo.Orders.Table.sql","out":0,"in":4})",
      R"({"key":"Sales~Table~OrdersArchive","database":"Sales","type":"Table","name":"OrdersArchive","file":"Sales\\Tables\\dbo.OrdersArchive.Table.sql","out":0,"in":1})",
      R"({"key":"Sales~StoredProcedure~UseOrders","database":"Sales","type":"StoredProcedure","name":"UseOrders","file":"Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql","out":5,"in":0})",
  };
  // Both JSON forms reuse the three records, while the table and the CSV spell out the same
  // values. In the table, out and in are aligned to the right like the other numbers.
  expectOutputs(
      tree,
      {{{"objects"},
        "key                              database  type             name           file                     "
        "                           out  in\n"
        "Sales~Table~Orders               Sales     Table            Orders         "
        "Sales\\Tables\\dbo.Orders.Table.sql                     0   4\n"
        "Sales~Table~OrdersArchive        Sales     Table            OrdersArchive  "
        "Sales\\Tables\\dbo.OrdersArchive.Table.sql              0   1\n"
        "Sales~StoredProcedure~UseOrders  Sales     StoredProcedure  UseOrders      "
        "Sales\\Procedures\\dbo.UseOrders.StoredProcedure.sql    5   0\n"},
       {{"objects", "--format", "jsonl"}, records[0] + "\n" + records[1] + "\n" + records[2] + "\n"},
       {{"objects", "--format", "json"},
        "{\n  \"objects\": [\n    " + records[0] + ",\n    " + records[1] + ",\n    " + records[2] +
            "\n  ]\n}\n"},
       {{"objects", "--format", "csv"},
        "key,database,type,name,file,out,in\r\n"
        "Sales~Table~Orders,Sales,Table,Orders,Sales\\Tables\\dbo.Orders.Table.sql,0,4\r\n"
        "Sales~Table~OrdersArchive,Sales,Table,OrdersArchive,Sales\\Tables\\dbo.OrdersArchive.Table.sql,0,"
        "1\r\n"
        "Sales~StoredProcedure~UseOrders,Sales,StoredProcedure,UseOrders,Sales\\Procedures\\dbo.UseOrders."
        "StoredProcedure.sql,5,0\r\n"}},
      kSummary);
}

// Sales and Hr both hold a table Orders; Sales has a role and a schema named Reporting; Stock has only a
// procedure. Each resolution shows once.
void writeResolutionTree(const e2e::FixtureTree& tree) {
  // Sales comes before Hr here, and where a name fits objects of both, the expected records list
  // them in that order.
  tree.write("filelist.txt", "Sales\nHr\nStock\n");
  // The schema is listed before the role, and the targets of the name Reporting are expected in
  // the same order. These two file names have no dbo. in front, unlike the others.
  tree.write("Sales/filelist.txt",
             "Tables\\dbo.Orders.Table.sql\nSecurity\\Reporting.Schema.sql\nSecurity\\Reporting.Role.sql\n"
             "Procedures\\dbo.Probe.StoredProcedure.sql\n");
  tree.write("Hr/filelist.txt", "Tables\\dbo.Orders.Table.sql\nTables\\dbo.Employees.Table.sql\n");
  tree.write("Stock/filelist.txt", "Procedures\\dbo.Restock.StoredProcedure.sql\n");
  tree.write("Sales/Tables/dbo.Orders.Table.sql", "CREATE TABLE dbo.Orders (Id int);\n");
  tree.write("Sales/Security/Reporting.Schema.sql", "CREATE SCHEMA Reporting;\n");
  tree.write("Sales/Security/Reporting.Role.sql", "CREATE ROLE Reporting;\n");
  tree.write("Hr/Tables/dbo.Orders.Table.sql", "CREATE TABLE dbo.Orders (Id int);\n");
  tree.write("Hr/Tables/dbo.Employees.Table.sql", "CREATE TABLE dbo.Employees (Id int);\n");
  // Stock has no Orders of its own, so the name fits the tables of Sales and Hr equally well.
  tree.write("Stock/Procedures/dbo.Restock.StoredProcedure.sql",
             "CREATE PROCEDURE dbo.Restock AS SELECT * FROM Orders;\n");
  tree.write("Sales/Procedures/dbo.Probe.StoredProcedure.sql",
             "CREATE PROCEDURE dbo.Probe AS\n"
             "SELECT * FROM Sales.dbo.Orders;\n"
             "SELECT * FROM Sales..Orders;\n"
             "SELECT * FROM Archive.dbo.Orders;\n"
             "SELECT * FROM Employees;\n"
             "SELECT Orders.Id FROM Orders;\n"
             "GRANT SELECT TO Reporting;\n"
             "EXEC dbo.Probe;\n");
}

// One JSONL record with its line end, for a reference in code. to and also go between the brackets
// as they are, so the caller passes keys already quoted and joined by commas, or an empty string
// for an empty array.
std::string refRecord(const std::string& from, const std::string& file, int line, int column,
                      const std::string& text, const std::string& to, const std::string& also,
                      const std::string& resolution, bool self) {
  return "{\"from\":\"" + from + "\",\"file\":\"" + file + "\",\"line\":" + std::to_string(line) +
         ",\"column\":" + std::to_string(column) + ",\"context\":\"code\",\"text\":\"" + text +
         "\",\"to\":[" + to + "],\"also\":[" + also + "],\"resolution\":\"" + resolution +
         "\",\"self\":" + (self ? "true" : "false") + "}\n";
}

// Checks every record of the scan, in the order of the lists. to holds the objects a reference is
// resolved to, and also those that bear the name but were not chosen: Orders in a Sales script
// goes to the Sales table and leaves the Hr table in also. An ambiguous reference has all its
// candidates in to, so also is empty.
TEST(DepsResolution, EachResolutionWithItsTargetsAndTheOtherNamedObjects) {
  e2e::FixtureTree tree;
  writeResolutionTree(tree);
  const std::string salesOrders = "\"Sales~Table~Orders\"";
  const std::string hrOrders = "\"Hr~Table~Orders\"";
  // Used as targets where the reference is ambiguous, and as the other objects where the database
  // named is not in the tree.
  const std::string bothOrders = salesOrders + "," + hrOrders;
  // The schema's and the role's own scripts give this pair too: even there the name fits both, so
  // the record is ambiguous and self at once.
  const std::string reporting = "\"Sales~Schema~Reporting\",\"Sales~Role~Reporting\"";
  // Kept without quotes, unlike the keys above, because it also serves as the from field. Quotes
  // are added where it is a target.
  const std::string probe = "Sales~StoredProcedure~Probe";
  const std::string probeFile = R"(Sales\\Procedures\\dbo.Probe.StoredProcedure.sql)";
  const std::string restock = "Stock~StoredProcedure~Restock";
  const std::string restockFile = R"(Stock\\Procedures\\dbo.Restock.StoredProcedure.sql)";
  const std::string expected =
      refRecord("Sales~Table~Orders", R"(Sales\\Tables\\dbo.Orders.Table.sql)", 1, 14, "dbo.Orders",
                salesOrders, hrOrders, "same-database", true) +
      refRecord("Sales~Schema~Reporting", R"(Sales\\Security\\Reporting.Schema.sql)", 1, 15, "Reporting",
                reporting, "", "ambiguous", true) +
      refRecord("Sales~Role~Reporting", R"(Sales\\Security\\Reporting.Role.sql)", 1, 13, "Reporting",
                reporting, "", "ambiguous", true) +
      refRecord(probe, probeFile, 1, 18, "dbo.Probe", "\"" + probe + "\"", "", "same-database", true) +
      refRecord(probe, probeFile, 2, 15, "Sales.dbo.Orders", salesOrders, hrOrders, "qualified", false) +
      refRecord(probe, probeFile, 3, 15, "Sales..Orders", salesOrders, hrOrders, "qualified", false) +
      // A database that is not catalogued: no target, the text kept.
      refRecord(probe, probeFile, 4, 15, "Archive.dbo.Orders", "", bothOrders, "external", false) +
      refRecord(probe, probeFile, 5, 15, "Employees", "\"Hr~Table~Employees\"", "", "cross-database", false) +
      // A column of the table: the next-to-last part names the object.
      refRecord(probe, probeFile, 6, 8, "Orders.Id", salesOrders, hrOrders, "same-database", false) +
      refRecord(probe, probeFile, 6, 23, "Orders", salesOrders, hrOrders, "same-database", false) +
      refRecord(probe, probeFile, 7, 17, "Reporting", reporting, "", "ambiguous", false) +
      refRecord(probe, probeFile, 8, 6, "dbo.Probe", "\"" + probe + "\"", "", "same-database", true) +
      refRecord("Hr~Table~Orders", R"(Hr\\Tables\\dbo.Orders.Table.sql)", 1, 14, "dbo.Orders", hrOrders,
                salesOrders, "same-database", true) +
      refRecord("Hr~Table~Employees", R"(Hr\\Tables\\dbo.Employees.Table.sql)", 1, 14, "dbo.Employees",
                "\"Hr~Table~Employees\"", "", "same-database", true) +
      refRecord(restock, restockFile, 1, 18, "dbo.Restock", "\"" + restock + "\"", "", "same-database",
                true) +
      // Neither database is the script's own: both, ambiguous.
      refRecord(restock, restockFile, 1, 47, "Orders", bothOrders, "", "ambiguous", false);
  const e2e::RunResult result = e2e::runTool({"refs", "--format", "jsonl"}, tree.root());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, e2e::streamLines({"sqlxdeps: 7 scripts read, 16 references found, 0 warnings"}));
}

// Self references make no edge, even where the name also fits another object (the role and the schema
// Reporting would otherwise refer to each other); an external reference makes none either.
TEST(DepsResolution, EdgesLeaveSelfAndExternalReferencesOut) {
  // The same tree as in the test above, so each row here can be checked against the records there.
  e2e::FixtureTree tree;
  writeResolutionTree(tree);
  const e2e::RunResult result = e2e::runTool({"edges", "--format", "csv"}, tree.root());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "from,to,code,dynamic,string,comment,line,column\r\n"
            "Sales~StoredProcedure~Probe,Sales~Table~Orders,4,0,0,0,2,15\r\n"
            "Sales~StoredProcedure~Probe,Hr~Table~Employees,1,0,0,0,5,15\r\n"
            "Sales~StoredProcedure~Probe,Sales~Schema~Reporting,1,0,0,0,7,17\r\n"
            "Sales~StoredProcedure~Probe,Sales~Role~Reporting,1,0,0,0,7,17\r\n"
            "Stock~StoredProcedure~Restock,Sales~Table~Orders,1,0,0,0,1,47\r\n"
            "Stock~StoredProcedure~Restock,Hr~Table~Orders,1,0,0,0,1,47\r\n");
  // The cycles are a second check on self references: if the schema's and the role's own names
  // made edges to each other, these two would form a cycle and be reported here.
  const e2e::RunResult cycles = e2e::runTool({"cycles", "--format", "jsonl"}, tree.root());
  EXPECT_EQ(cycles.status, 0);
  EXPECT_EQ(cycles.out, "");
}

}  // namespace
