// sqlxdeps html through the real executable: the page on standard output or in the file of -o, the data
// it carries from the tree, its own format only, and --fail-on as on the other commands. What the page
// shows is tested in a browser (tests/browser/).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "harness.h"

namespace {

// Two procedures that call each other, a table they read, and a function nothing names.
void writeTree(const e2e::FixtureTree& tree) {
  tree.write("filelist.txt", "Db\n");
  tree.write("Db/filelist.txt",
             "Tables\\dbo.Orders.Table.sql\nProcedures\\dbo.Ship.StoredProcedure.sql\n"
             "Procedures\\dbo.Bill.StoredProcedure.sql\nFunctions\\dbo.Spare.UserDefinedFunction.sql\n");
  tree.write("Db/Tables/dbo.Orders.Table.sql", "CREATE TABLE dbo.Orders (Id int);\n");
  tree.write(
      "Db/Procedures/dbo.Ship.StoredProcedure.sql",
      "CREATE PROCEDURE dbo.Ship AS\r\n  SELECT * FROM [dbo].[Orders]; -- then Bill\r\n  EXEC dbo.Bill;\r\n");
  tree.write("Db/Procedures/dbo.Bill.StoredProcedure.sql", "CREATE PROCEDURE dbo.Bill AS EXEC Ship;\n");
  tree.write("Db/Functions/dbo.Spare.UserDefinedFunction.sql", "CREATE FUNCTION dbo.Spare() RETURNS int\n");
}

std::string dataOf(const std::string& page) {
  const std::string open = "<script type=\"application/json\" id=\"data\">";
  const std::size_t start = page.find(open);
  if (start == std::string::npos) return {};
  return page.substr(start + open.size(), page.find("</script>", start) - start - open.size());
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DepsHtml, WritesThePageOfTheTreeToStandardOutputOrTheFile) {
  e2e::FixtureTree tree;
  writeTree(tree);
  const e2e::RunResult result = e2e::runTool({"html", "-d", e2e::toolPath(tree.root())});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.starts_with("<!DOCTYPE html>")) << result.out.substr(0, 100);
  EXPECT_EQ(result.err, e2e::streamLines({"sqlxdeps: 4 scripts read, 8 references found, 0 warnings"}));
  const std::string data = dataOf(result.out);
  // Objects in list order; edges from, to and the counts in code, dynamic, string and comment.
  EXPECT_NE(data.find(R"("objects":[[0,0,"Orders","Db~Table~Orders",)"), std::string::npos) << data;
  EXPECT_NE(data.find(R"("edges":[1,0,1,0,0,0,1,2,1,0,0,1,2,1,1,0,0,0])"), std::string::npos) << data;
  // Ship's first reference to Orders: line 2, column 17, in code, the line as written, the mention marked.
  EXPECT_NE(data.find(R"("evidence":[[2,17,0,"  SELECT * FROM [dbo].[Orders]; -- then Bill",16,14],)"),
            std::string::npos)
      << data;
  EXPECT_NE(data.find(R"("cycles":[[[2,1],[2,1,1,2]]])"), std::string::npos) << data;
  EXPECT_NE(data.find(R"("unused":[3,0])"), std::string::npos) << data;
  EXPECT_NE(data.find(R"("chosen":[0,1])"), std::string::npos) << data;

  const std::string file = tree.path("page.html");
  const e2e::RunResult written =
      e2e::runTool({"html", "-d", e2e::toolPath(tree.root()), "-o", e2e::toolPath(file)});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(fileText(file), result.out);
}

TEST(DepsHtml, ContextsChooseWhatCountsFirstAndFailOnFindsAsElsewhere) {
  e2e::FixtureTree tree;
  writeTree(tree);
  const std::string root = e2e::toolPath(tree.root());
  const e2e::RunResult chosen = e2e::runTool({"html", "-d", root, "--context", "comment,code"});
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_NE(dataOf(chosen.out).find(R"("chosen":[0,3])"), std::string::npos);

  const e2e::RunResult failing = e2e::runTool({"html", "-d", root, "--fail-on", "cycles,unused,order"});
  EXPECT_EQ(failing.status, 1);
  EXPECT_EQ(failing.err,
            e2e::streamLines({"sqlxdeps: failing on cycles: 1 found", "sqlxdeps: failing on order: 1 found",
                              "sqlxdeps: failing on unused: 1 found",
                              "sqlxdeps: 4 scripts read, 8 references found, 0 warnings"}));
  EXPECT_TRUE(failing.out.starts_with("<!DOCTYPE html>"));
}

TEST(DepsHtml, TakesNoOtherFormat) {
  const e2e::RunResult result = e2e::runTool({"html", "--format", "text"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, e2e::streamLines({"sqlxdeps: usage failure: --format: text not in {html}"}));
  EXPECT_EQ(result.out, "");
}

}  // namespace
