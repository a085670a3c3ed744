// The report through the real executable: its lines, their order, and failures in the middle of it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "cli/testing/failure_report.h"
#include "harness.h"

namespace {

using e2e::FixtureTree;
using e2e::runTool;
using e2e::streamLines;

// The form in which the tool prints a path below the tree given to it as an absolute root.
std::string printedRoot(const FixtureTree& tree) {
  std::string path = e2e::toolPath(tree.root());
  // Backslashes are expected whatever the platform, so a root of /tmp/x is looked for as \tmp\x.
  for (char& byte : path) {
    if (byte == '/') byte = '\\';
  }
  return path;
}

TEST(Report, ThreeScripts) {
  const FixtureTree tree;
  // The entry is a directory, so the run goes on with the list inside it, whose paths are relative
  // to Sales. Both lists end their lines with CR LF, and no CR may show up in the report.
  tree.write("filelist.txt", "Sales\r\n");
  // Listed as Orders, GetOrders, Customer but reported as Customer, GetOrders, Orders: the order
  // comes from the object names, not from the list or the directories.
  tree.write("Sales/filelist.txt",
             "Tables\\dbo.Orders.Table.sql\r\n"
             "Procedures\\dbo.GetOrders.StoredProcedure.sql\r\n"
             "Tables\\dbo.Customer.Table.sql\r\n");
  tree.write("Sales/Tables/dbo.Customer.Table.sql", "CREATE TABLE dbo.Customer (Id int NOT NULL)");
  // The lower-case dbo.customer must still be reported as Customer, in the spelling of the
  // script's file name.
  tree.write(
      "Sales/Procedures/dbo.GetOrders.StoredProcedure.sql",
      "CREATE PROCEDURE dbo.GetOrders AS SELECT o.Id FROM dbo.Orders o JOIN dbo.customer cu ON cu.Id = "
      "o.CustomerId");
  // CustomerId starts with Customer, yet this script's entries hold Orders alone: a name counts
  // only as a whole word.
  tree.write("Sales/Tables/dbo.Orders.Table.sql",
             "CREATE TABLE dbo.Orders (Id int NOT NULL, CustomerId int NOT NULL)");

  const e2e::RunResult result = runTool({"--d=" + e2e::toolPath(tree.root())});
  const std::string root = printedRoot(tree);
  // A script with matches gets its progress line, its own key after one tab and the keys it
  // mentions after two. The key takes its type from the file name, not the directory:
  // Procedures\dbo.GetOrders.StoredProcedure.sql gives Sales~StoredProcedure~GetOrders. A script
  // that mentions itself is listed among its own entries.
  EXPECT_EQ(result.err, streamLines({
                            "1 of 3: " + root + "\\Sales\\Tables\\dbo.Customer.Table.sql",
                            "\tSales~Table~Customer",
                            "\t\tSales~Table~Customer",
                            "2 of 3: " + root + "\\Sales\\Procedures\\dbo.GetOrders.StoredProcedure.sql",
                            "\tSales~StoredProcedure~GetOrders",
                            "\t\tSales~Table~Customer",
                            "\t\tSales~StoredProcedure~GetOrders",
                            "\t\tSales~Table~Orders",
                            "3 of 3: " + root + "\\Sales\\Tables\\dbo.Orders.Table.sql",
                            "\tSales~Table~Orders",
                            "\t\tSales~Table~Orders",
                        }));
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
}

TEST(Report, FollowsTheBytesOfObjectNames) {
  const FixtureTree tree;
  // The names include a pair that differs only in case, names that are prefixes of others, and one
  // that starts outside ASCII, so that a sort by locale or without regard to case would give
  // another order.
  const std::vector<std::string> names = {"alpha", "Zeta",         "customer", "Customer", "Orders",
                                          "Order", "\xC3\x84pfel", "Order_1",  "Z"};
  std::string list;
  for (const std::string& name : names) {
    list += "Db\\T\\dbo." + name + ".Table.sql\n";
    // The scripts start out empty, so eight of the nine must yield a progress line and nothing
    // more.
    tree.write("Db/T/dbo." + name + ".Table.sql", "");
  }
  tree.write("filelist.txt", list);
  // One script names every object, in another order and in other letter cases.
  tree.write("Db/T/dbo.Z.Table.sql", "z ORDER_1 \xC3\xA4PFEL order ORDERS CUSTOMER zeta ALPHA");

  const e2e::RunResult result = runTool({}, tree.root());
  // In byte order capitals come before small letters, the underscore (5F) before s (73), which
  // puts Order_1 ahead of Orders, and the lead byte C3 after all ASCII.
  EXPECT_EQ(result.err, streamLines({
                            "1 of 9: Db\\T\\dbo.Customer.Table.sql",
                            "2 of 9: Db\\T\\dbo.Order.Table.sql",
                            "3 of 9: Db\\T\\dbo.Order_1.Table.sql",
                            "4 of 9: Db\\T\\dbo.Orders.Table.sql",
                            "5 of 9: Db\\T\\dbo.Z.Table.sql",
                            "\tDb~Table~Z",
                            "\t\tDb~Table~Customer",
                            "\t\tDb~Table~Order",
                            "\t\tDb~Table~Order_1",
                            "\t\tDb~Table~Orders",
                            "\t\tDb~Table~Z",
                            "\t\tDb~Table~Zeta",
                            "\t\tDb~Table~alpha",
                            "\t\tDb~Table~customer",
                            "\t\tDb~Table~\xC3\x84pfel",
                            "6 of 9: Db\\T\\dbo.Zeta.Table.sql",
                            "7 of 9: Db\\T\\dbo.alpha.Table.sql",
                            "8 of 9: Db\\T\\dbo.customer.Table.sql",
                            "9 of 9: Db\\T\\dbo.\xC3\x84pfel.Table.sql",
                        }));
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
}

TEST(Report, EqualObjectNamesInTwoDatabasesStandSideBySide) {
  const FixtureTree tree;
  // The Audit paths differ only in the database directory, which is part of the key, so neither
  // script replaces the other.
  tree.write("filelist.txt",
             "Sales\\Tables\\dbo.Audit.Table.sql\nHr\\Tables\\dbo.Audit.Table.sql\n"
             "Hr\\Views\\dbo.Log.View.sql\n");
  tree.write("Sales/Tables/dbo.Audit.Table.sql", "");
  tree.write("Hr/Tables/dbo.Audit.Table.sql", "");
  // The text never says Log, so the view is missing from its own entries: a script's own key is
  // not added unless its text mentions it.
  tree.write("Hr/Views/dbo.Log.View.sql", "SELECT * FROM Sales.dbo.Audit UNION SELECT * FROM Hr.dbo.Audit");

  const e2e::RunResult result = runTool({}, tree.root());
  // The two Audit scripts may come in either order; their entry lines follow the same order.
  const std::vector<std::string> salesFirst = {"Sales", "Hr"};
  std::vector<std::string> order = salesFirst;
  // Only the first progress line picks the order. All later lines are built from it, so entries in
  // the opposite order to the scripts would fail the comparison.
  if (result.err.find("1 of 3: Hr") == 0) order = {"Hr", "Sales"};
  EXPECT_EQ(result.err, streamLines({
                            "1 of 3: " + order[0] + "\\Tables\\dbo.Audit.Table.sql",
                            "2 of 3: " + order[1] + "\\Tables\\dbo.Audit.Table.sql",
                            "3 of 3: Hr\\Views\\dbo.Log.View.sql",
                            "\tHr~View~Log",
                            "\t\t" + order[0] + "~Table~Audit",
                            "\t\t" + order[1] + "~Table~Audit",
                        }));
  EXPECT_EQ(result.status, 0);
}

TEST(Report, TheEmptyObjectNameMatchesEveryTextWithAWordCharacter) {
  const FixtureTree tree;
  // Neither readme.txt nor notes.txt fits the script path pattern; both have the key ~~ and the first wins.
  tree.write("filelist.txt",
             "readme.txt\nnotes.txt\nDb\\T\\dbo.Orders.Table.sql\nDb\\T\\dbo.Signs.Table.sql\n");
  tree.write("readme.txt", "see Orders");
  // Listed and present, but dropped as the second holder of its key; hence the total is 3 although
  // the list has four lines.
  tree.write("notes.txt", "Orders");
  tree.write("Db/T/dbo.Orders.Table.sql", "CREATE TABLE dbo.Orders");
  // Without a letter, digit or underscore there is no word boundary, so even the empty name finds
  // nothing and the script gets only its progress line.
  tree.write("Db/T/dbo.Signs.Table.sql", "-- ; +");

  const e2e::RunResult result = runTool({}, tree.root());
  // The empty name sorts before every other, which puts readme.txt first among the scripts and ~~
  // first among the entries.
  EXPECT_EQ(result.err, streamLines({
                            "1 of 3: readme.txt",
                            "\t~~",
                            "\t\t~~",
                            "\t\tDb~Table~Orders",
                            "2 of 3: Db\\T\\dbo.Orders.Table.sql",
                            "\tDb~Table~Orders",
                            "\t\t~~",
                            "\t\tDb~Table~Orders",
                            "3 of 3: Db\\T\\dbo.Signs.Table.sql",
                        }));
  EXPECT_EQ(result.status, 0);
}

TEST(Report, RunsWithNothingToReportEndWithStatusZero) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string out;
  };
  // A missing list is a warning on standard output, not a failure. Lines that start with a
  // semicolon and empty lines are skipped without a message, with either line ending.
  const Case cases[] = {
      {"no list", {}, streamLines({"Warning: File list does not exist: '.\\filelist.txt'"})},
      {"an empty list", {{"filelist.txt", ""}}, ""},
      {"comments and empty lines", {{"filelist.txt", ";Sales\r\n\r\n;\n\n"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new tree for each case keeps the list of one case from being read in the next.
    const FixtureTree tree;
    for (const auto& [path, bytes] : c.files) tree.write(path, bytes);
    const e2e::RunResult result = runTool({}, tree.root());
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST(Report, AnObjectNameThatDoesNotCompileEndsTheFirstScriptAtItsTurn) {
  struct Case {
    std::string objectName;
    std::string message;
  };
  // The marker stands where compiling stopped. The stray closing parenthesis is noticed at once,
  // leaving \b behind the marker; the missing one is noticed only at the end of the pattern,
  // leaving nothing.
  const Case cases[] = {
      {"Total)", "Unmatched ')'\nPattern with error: `\\bTotal)` <--HERE-- `\\b`"},
      {"Total(", "no matching ')'\nPattern with error: `\\bTotal(\\b` <--HERE-- ``"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.objectName);
    const FixtureTree tree;
    // Sorted by name, the bad object is third of four, after A and B and before Zeta.
    tree.write("filelist.txt", "Db\\T\\dbo.A.Table.sql\nDb\\T\\dbo.B.Table.sql\nDb\\T\\dbo." + c.objectName +
                                   ".Table.sql\nDb\\T\\dbo.Zeta.Table.sql\n");
    tree.write("Db/T/dbo.A.Table.sql", "A B Zeta");
    tree.write("Db/T/dbo.B.Table.sql", "B");
    tree.write("Db/T/dbo." + c.objectName + ".Table.sql", "");
    tree.write("Db/T/dbo.Zeta.Table.sql", "");

    const e2e::RunResult result = runTool({}, tree.root());
    // A's script mentions A, B and Zeta, but the failure comes when the third name's turn arrives:
    // the entries for A and B are already out, Zeta's is not, and no second progress line follows.
    EXPECT_EQ(result.err, streamLines({"1 of 4: Db\\T\\dbo.A.Table.sql", "\tDb~Table~A", "\t\tDb~Table~A",
                                       "\t\tDb~Table~B"}));
    cli::expectFailureReport(result.out, "", "pattern", c.message);
    EXPECT_EQ(result.status, 1);
  }
}

TEST(Report, AScriptThatCannotBeLoadedEndsTheRunAfterItsProgressLine) {
  const FixtureTree tree;
  // B's UTF-16 payload has an odd length.
  tree.write("filelist.txt", "Db\\T\\dbo.A.Table.sql\nDb\\T\\dbo.B.Table.sql\nDb\\T\\dbo.C.Table.sql\n");
  tree.write("Db/T/dbo.A.Table.sql", "A B C");
  // The literal is split because the A would otherwise be read as another hex digit of \xFE. The
  // length is given because the text holds a zero byte, at which the string would end without it.
  // After the two-byte mark come 41 00 42: one whole UTF-16 unit and half of another.
  tree.write("Db/T/dbo.B.Table.sql", std::string("\xFF\xFE"
                                                 "A\0B",
                                                 5));
  tree.write("Db/T/dbo.C.Table.sql", "C");

  const e2e::RunResult result = runTool({}, tree.root());
  // B still appears among A's entries, since a match needs only the object's name, not its
  // script's content. The run ends at B's turn, so C gets no progress line.
  EXPECT_EQ(result.err, streamLines({"1 of 3: Db\\T\\dbo.A.Table.sql", "\tDb~Table~A", "\t\tDb~Table~A",
                                     "\t\tDb~Table~B", "\t\tDb~Table~C", "2 of 3: Db\\T\\dbo.B.Table.sql"}));
  cli::expectFailureReport(result.out, "", "text", "array cast misalignment");
  EXPECT_EQ(result.status, 1);
}

TEST(Report, AScriptWhoseNormalizedPathIsMissingFailsAsAFile) {
  // Windows resolves .. lexically in every call, so there the script is missing when listed already.
  if (e2e::windowsTool()) GTEST_SKIP() << "POSIX links only";
  const FixtureTree tree;
  // The listed path goes up out of a link, which the file system follows and the lexical normal form
  // does not: the script is there when listed and missing by the path the report reads.
  tree.write("Elsewhere/Db/T/dbo.B.Table.sql", "B");
  // Gives the link a directory to point to; the file itself is not listed.
  tree.write("Elsewhere/Link/.keep", "");
  tree.write("Db/T/dbo.A.Table.sql", "A B");
  tree.write("Here/.keep", "");
  // The test stops here if the link cannot be made, since the rest depends on it.
  ASSERT_EQ(::symlink((tree.root() + "/Elsewhere/Link").c_str(), (tree.root() + "/Here/Link").c_str()), 0);
  // Followed through the link, Here\Link\.. is Elsewhere, where the script exists. Shortened as
  // text it is Here, which has no Db directory.
  tree.write("filelist.txt", "Db\\T\\dbo.A.Table.sql\nHere\\Link\\..\\Db\\T\\dbo.B.Table.sql\n");

  const e2e::RunResult result = runTool({}, tree.root());
  EXPECT_EQ(result.err, streamLines({"1 of 2: Db\\T\\dbo.A.Table.sql", "\tDb~Table~A", "\t\tDb~Table~A",
                                     "\t\tDb~Table~B", "2 of 2: Here\\Db\\T\\dbo.B.Table.sql"}));
  // Only the start of the message, the shortened path, is compared; the reason after it is left
  // open.
  cli::expectFailureReport(result.out, "", "file",
                           "Here\\Db\\T\\dbo.B.Table.sql: ", cli::MessageMatch::kStart);
  EXPECT_EQ(result.status, 1);
}

}  // namespace
