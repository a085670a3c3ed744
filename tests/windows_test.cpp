// What only the Windows build shows: drive-rooted paths, file names found in any letter case, the UTF-16
// command line, the system's own error texts, and the line ends of the two streams and of the failure
// report. These run when the tool runs under a launcher (Wine), and skip otherwise; LongPaths runs on
// both, the native run showing what the Windows one must write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/testing/failure_report.h"
#include "harness.h"

namespace {

using cli::expectFailureReport;
using e2e::runTool;
using e2e::streamLines;

class WindowsOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::windowsTool()) GTEST_SKIP() << "needs the Windows build under a launcher";
  }
};

// The report of one script that mentions its own object.
std::string ownReport(const std::string& path, const std::string& key) {
  return streamLines({"1 of 1: " + path, "\t" + key, "\t\t" + key});
}

// Wine's text for ERROR_ACCESS_DENIED in its English messages (Windows says "Access is denied.").
const std::string kAccessDenied = "Access denied.";

TEST_F(WindowsOnly, DriveRootedListLineStandsForItself) {
  const e2e::FixtureTree tree;
  tree.write("Sales/Tables/dbo.Orders.Table.sql", "CREATE TABLE dbo.Orders (Id int)");
  const std::string script = e2e::toolPath(tree.path("Sales/Tables/dbo.Orders.Table.sql"));
  tree.write("lists/filelist.txt", script + "\r\n");
  const e2e::RunResult result = runTool({}, tree.path("lists"));
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, ownReport(script, "Sales~Table~Orders"));
  EXPECT_EQ(result.status, 0);
}

TEST_F(WindowsOnly, AbsoluteRootDirectory) {
  const e2e::FixtureTree tree;
  tree.write("db/Sales/Tables/dbo.Orders.Table.sql", "select * from ORDERS");
  tree.write("db/filelist.txt", "Sales\\Tables\\dbo.Orders.Table.sql\n");
  tree.makeDirectory("elsewhere");
  const std::string root = e2e::toolPath(tree.path("db"));  // Z:\...\db
  const std::string script = root + "\\Sales\\Tables\\dbo.Orders.Table.sql";
  std::string slashed = root;
  for (char& byte : slashed) {
    if (byte == '\\') byte = '/';
  }
  const struct {
    std::string root;
    std::string path;
  } cases[] = {
      {root, script},
      {root + "\\", script},
      {slashed, script},
      // Rooted on the current drive, which is Z: under the fixture tree.
      {root.substr(2), script.substr(2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    const e2e::RunResult result = runTool({"-d", c.root}, tree.path("elsewhere"));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, ownReport(c.path, "Sales~Table~Orders"));
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(WindowsOnly, ListsFindFilesAsWindowsNamesThem) {
  const e2e::FixtureTree tree;
  tree.write("Sales/Tables/dbo.Orders.Table.sql", "CREATE TABLE dbo.Orders (Id int)");
  tree.write("Sales/FileList.txt", "Tables\\DBO.ORDERS.TABLE.SQL\n");
  tree.write("filelist.txt", "SALES\n");
  tree.write("blanks.txt", "Sales\\Tables\\dbo.Orders.Table.sql .\n");
  const struct {
    std::vector<std::string> arguments;
    std::string path;
    std::string key;
  } cases[] = {
      // Another letter case than on disk, in the list name too; the name keeps the case of the list.
      {{"-l", "FILELIST.txt"}, "SALES\\Tables\\DBO.ORDERS.TABLE.SQL", "SALES~TABLE~ORDERS"},
      // Windows drops the blanks and dots that end a file name.
      {{"-l", "blanks.txt"}, "Sales\\Tables\\dbo.Orders.Table.sql .", "Sales~Table~Orders"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const e2e::RunResult result = runTool(c.arguments, tree.root());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, ownReport(c.path, c.key));
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(WindowsOnly, CommandLineArgumentsArriveAsUtf8) {
  const e2e::FixtureTree tree;
  // Latin letters, a letter beyond Latin-1 and one beyond the BMP (a surrogate pair in UTF-16).
  const std::string word = "D\xC3\xA4tenbank\xE2\x82\xAC\xF0\x9F\x98\x80";
  {
    const e2e::RunResult result = runTool({"-d", word}, tree.root());
    EXPECT_EQ(result.out, streamLines({"Warning: File list does not exist: '" + word + "\\filelist.txt'"}));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
  {
    const e2e::RunResult result = runTool({"--" + word + "=1"}, tree.root());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
    expectFailureReport(result.out, "", "usage", "Unrecognized option --" + word + "=1");
  }
  {
    // The same name as a directory: it reaches the file system as UTF-16 too.
    tree.write(word + "/filelist.txt", "Sales\\Tables\\dbo.Orders.Table.sql\n");
    tree.write(word + "/Sales/Tables/dbo.Orders.Table.sql", "CREATE TABLE dbo.Orders (Id int)");
    const e2e::RunResult result = runTool({"--d=" + word}, tree.root());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, ownReport(word + "\\Sales\\Tables\\dbo.Orders.Table.sql", "Sales~Table~Orders"));
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(WindowsOnly, UnreadableFileFailsWithTheSystemText) {
  const e2e::FixtureTree tree;
  tree.makeDirectory("lists");
  {
    // A list name that names a directory: it exists, but cannot be opened as a file.
    const e2e::RunResult result = runTool({"-l", "lists"}, tree.root());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
    expectFailureReport(result.out, "", "file", ".\\lists: " + kAccessDenied);
  }
  {
    // Standard output keeps its CR LF for the warning before it, the report its LF.
    tree.write("filelist.txt", "empty\r\nbroken\r\n");
    tree.makeDirectory("empty");
    tree.makeDirectory("broken/filelist.txt");
    const e2e::RunResult result = runTool({}, tree.root());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
    const std::string warning = streamLines({"Warning: File list does not exist: '.\\empty\\filelist.txt'"});
    // The report itself ends in LF alone, whatever the streams do with their line ends.
    expectFailureReport(result.out, warning, "file", ".\\broken\\filelist.txt: " + kAccessDenied);
  }
}

// A tree whose lists and scripts lie past MAX_PATH (260): found, read, told apart from their parents,
// and written with the paths the lists gave, wherever the run starts.
TEST(LongPaths, TreePastMaxPathReportsAsAShallowOne) {
  const e2e::FixtureTree tree;
  // Five levels of 62 characters: three outer, in which a run may start (Wine takes no current directory
  // past MAX_PATH), and two inner.
  const auto levels = [](int from, int to) {
    std::string path;
    for (int level = from; level < to; ++level)
      path += (path.empty() ? "" : "/") + std::string(60, 'd') + "_" + std::to_string(level);
    return path;
  };
  const std::string outer = levels(0, 3);
  const std::string inner = levels(3, 5);
  const std::string deep = outer + "/" + inner;
  tree.write(deep + "/filelist.txt", "Sales\r\n");
  tree.write(deep + "/Sales/filelist.txt",
             "Tables\\dbo.Orders.Table.sql\r\nTables\\..\\Tables\\dbo.Customer.Table.sql\r\n"
             "Tables\\dbo.Missing.Table.sql\r\n..\r\n");
  tree.write(deep + "/Sales/Tables/dbo.Orders.Table.sql",
             "CREATE TABLE dbo.Orders (CustomerId int REFERENCES Customer)");
  tree.write(deep + "/Sales/Tables/dbo.Customer.Table.sql", "CREATE TABLE dbo.Customer (Id int)");
  const auto backslashed = [](std::string path) {
    for (char& byte : path) {
      if (byte == '/') byte = '\\';
    }
    return path;
  };
  ASSERT_GT(tree.path(deep + "/Sales/Tables/dbo.Customer.Table.sql").size(), 300u);

  const struct {
    std::vector<std::string> arguments;
    std::string directory;
    std::string listed;  // what the lists' lines are joined to
    std::string named;   // the same, normalized, as the report writes it
  } cases[] = {
      {{"-d", backslashed(deep)}, tree.root(), backslashed(deep) + "\\", backslashed(deep) + "\\"},
      // Paths short in themselves, long once the current directory is put in front.
      {{"-d", backslashed(inner)}, tree.path(outer), backslashed(inner) + "\\", backslashed(inner) + "\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    const e2e::RunResult result = runTool(c.arguments, c.directory);
    EXPECT_EQ(result.out, streamLines({"Warning: File list is already being read: '" + c.listed +
                                       "Sales\\..\\filelist.txt'"}));
    const std::string tables = "Sales\\Tables\\";
    EXPECT_EQ(result.err,
              streamLines({"Warning: File does not exist: '" + c.listed + tables + "dbo.Missing.Table.sql'",
                           "1 of 2: " + c.named + tables + "dbo.Customer.Table.sql", "\tSales~Table~Customer",
                           "\t\tSales~Table~Customer", "2 of 2: " + c.named + tables + "dbo.Orders.Table.sql",
                           "\tSales~Table~Orders", "\t\tSales~Table~Customer", "\t\tSales~Table~Orders"}));
    EXPECT_EQ(result.status, 0);
  }
}

}  // namespace
