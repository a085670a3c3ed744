// The graph questions through the real executable on one tree: a view over a view over a table, two
// procedures calling each other (a cycle that gives way), two views selecting from each other (one that
// does not), functions named only in a comment, a string and dynamic SQL, one named nowhere, a table
// in two databases, and a list that names a view before the view it selects from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "json_document.h"

namespace {

// Twelve scripts, nine in Shop and three in Arc, small enough that the expected answers can be
// worked out by hand. The positions, lines and columns expected further down are counted from
// these texts, so a new list entry, an extra line or even one more space here changes them.
void writeGraphTree(const e2e::FixtureTree& tree) {
  // Shop comes before Arc, so the list positions run 1 to 9 through Shop and 10 to 12 through Arc.
  // That is why check-order gives Arc's Loop1 as 11 and Loop2 as 12.
  tree.write("filelist.txt", "Shop\nArc\n");
  // Two of the three list-order findings are laid here: TopItems at 2 selects from ItemView at 3,
  // and Ping at 8 calls Pong at 9. Pong's call back to Ping points to an earlier position and is
  // no finding.
  tree.write("Shop/filelist.txt",
             "Tables\\dbo.Items.Table.sql\nViews\\dbo.TopItems.View.sql\nViews\\dbo.ItemView.View.sql\n"
             "Functions\\dbo.Unused.UserDefinedFunction.sql\nFunctions\\dbo.Noted.UserDefinedFunction.sql\n"
             "Functions\\dbo.Quoted.UserDefinedFunction.sql\nFunctions\\dbo.Dyn.UserDefinedFunction.sql\n"
             "Procedures\\dbo.Ping.StoredProcedure.sql\nProcedures\\dbo.Pong.StoredProcedure.sql\n");
  // Loop1 at 11 selects from Loop2 at 12, the third list-order finding; with two views that need
  // each other, either listing would leave one.
  tree.write("Arc/filelist.txt",
             "Tables\\dbo.Items.Table.sql\nViews\\dbo.Loop1.View.sql\nViews\\dbo.Loop2.View.sql\n");
  tree.write("Shop/Tables/dbo.Items.Table.sql", "CREATE TABLE dbo.Items (Id int);\n");
  // The same table name in both databases makes the bare name Items stand for two objects, while
  // Shop.Items or a full key picks one. Nothing in Arc selects from its copy, so that one is also
  // reported as unreferenced.
  tree.write("Arc/Tables/dbo.Items.Table.sql", "CREATE TABLE dbo.Items (Id int);\n");
  // The reference to dbo.Loop2 starts at column 40, after the 39 characters that end with "FROM ";
  // the check-order and SARIF expectations carry that number.
  tree.write("Arc/Views/dbo.Loop1.View.sql", "CREATE VIEW dbo.Loop1 AS SELECT * FROM dbo.Loop2;\n");
  tree.write("Arc/Views/dbo.Loop2.View.sql", "CREATE VIEW dbo.Loop2 AS SELECT * FROM dbo.Loop1;\n");
  // "TOP 5 " pushes the reference to dbo.ItemView to column 49, after 48 characters, which is the
  // place check-order must report.
  tree.write("Shop/Views/dbo.TopItems.View.sql",
             "CREATE VIEW dbo.TopItems AS SELECT TOP 5 * FROM dbo.ItemView;\n");
  tree.write("Shop/Views/dbo.ItemView.View.sql", "CREATE VIEW dbo.ItemView AS SELECT * FROM dbo.Items;\n");
  // The loop variable is a std::string because the list holds plain literals, and two of those
  // cannot be joined with +.
  for (const std::string name : {"Unused", "Noted", "Quoted", "Dyn"}) {
    // The four bodies are alike and refer to nothing, so the tier each function gets in unused
    // comes only from how Ping mentions it. "CREATE FUNCTION " is 16 characters, hence column 17
    // as the place of an unused function in SARIF.
    tree.write("Shop/Functions/dbo." + name + ".UserDefinedFunction.sql",
               "CREATE FUNCTION dbo." + name + "() RETURNS int AS BEGIN RETURN 1 END;\n");
  }
  tree.write("Shop/Procedures/dbo.Ping.StoredProcedure.sql",
             "CREATE PROCEDURE dbo.Ping AS\n"
             "EXEC dbo.Pong;\n"
             "SELECT * FROM dbo.TopItems;\n"
             "-- see Noted\n"
             "PRINT 'Quoted';\n"
             "EXEC(N'SELECT dbo.Dyn()');\n");
  // The call back closes the procedures' cycle. It is also the only reference to Ping, so without
  // it Ping would turn up in unused and Pong would no longer depend on Shop's table at distance 4.
  tree.write("Shop/Procedures/dbo.Pong.StoredProcedure.sql",
             "CREATE PROCEDURE dbo.Pong AS\nEXEC dbo.Ping;\n");
  // One root by bare name and one by key, with a line starting with a semicolon between them that
  // must be passed over without a warning. Together they take two of the five unused objects away
  // and leave Noted, Quoted and Dyn.
  tree.write("roots.txt", "Unused\n; entry points\nArc~Table~Items\n");
}

// The 22 references are the 12 places where a script names its own object plus 10 mentions of
// others: five in Ping, one in Pong and one in each of the four views. The line is the same for
// each command that succeeds, since the whole tree is read whatever is asked.
const std::string kSummary = "sqlxdeps: 12 scripts read, 22 references found, 0 warnings";

// One run of the tool and what it must give. The defaults at the end let a case stop after its
// output when it expects status 0 and no notes.
struct Case {
  std::vector<std::string> arguments;
  // Standard output in full, compared byte for byte, so padding and line ends count.
  std::string out;
  int status = 0;
  std::vector<std::string> notes = {};  // on standard error before the summary
};

// Joins the words for the trace of a failing case only; the blank left at the end does no harm
// there, and the tool itself gets the words separately.
std::string commandOf(const std::vector<std::string>& arguments) {
  std::string command;
  for (const std::string& word : arguments) command += word + " ";
  return command;
}

// Runs the cases one after another on a single tree. They can share it because none of them asks
// the tool to write a file, so a case added here must not change the tree either.
void expectRuns(const std::vector<Case>& cases) {
  e2e::FixtureTree tree;
  writeGraphTree(tree);
  for (const Case& c : cases) {
    SCOPED_TRACE(commandOf(c.arguments));
    const e2e::RunResult result = e2e::runTool(c.arguments, tree.root());
    // The checks are EXPECT and not ASSERT, so a wrong status still shows the output beside it and
    // the remaining cases still run.
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    // A copy, since the case is const; the summary goes after the notes because the tool writes it
    // last.
    std::vector<std::string> err = c.notes;
    err.push_back(kSummary);
    EXPECT_EQ(result.err, e2e::streamLines(err));
  }
}

// Starts with a line break so that a blank line parts it from the table above. The text format of
// unused ends with it; the JSON Lines expectations have no such line, which keeps each line of
// that output a record.
const std::string kCallersUnseen =
    "\nOnly references inside this tree are seen: applications, jobs, reports and other repositories that "
    "call "
    "these objects are not. Check before dropping anything.\n";

// The tables are compared with their padding: a column is as wide as its widest cell, numbers
// stand to the right, and a line has no blanks at its end, as the rows of order without a "before"
// show. Renaming one object can therefore shift a whole table. Paths run from the object found
// back to the start. Rows of equal distance go by key and not by list position: needs gives Pong,
// Dyn, TopItems at distance 1, although the list has them at 9, 7 and 2.
TEST(DepsGraphCommands, TextFormat) {
  expectRuns({
      {{"impact", "Shop.Items"},
       "key                        distance  path                                                            "
       "                                                file\n"
       "Shop~View~ItemView                1  Shop~View~ItemView, Shop~Table~Items                            "
       "                                                Shop\\Views\\dbo.ItemView.View.sql\n"
       "Shop~View~TopItems                2  Shop~View~TopItems, Shop~View~ItemView, Shop~Table~Items        "
       "                                                Shop\\Views\\dbo.TopItems.View.sql\n"
       "Shop~StoredProcedure~Ping         3  Shop~StoredProcedure~Ping, Shop~View~TopItems, "
       "Shop~View~ItemView, Shop~Table~Items                             "
       "Shop\\Procedures\\dbo.Ping.StoredProcedure.sql\n"
       "Shop~StoredProcedure~Pong         4  Shop~StoredProcedure~Pong, Shop~StoredProcedure~Ping, "
       "Shop~View~TopItems, Shop~View~ItemView, Shop~Table~Items  "
       "Shop\\Procedures\\dbo.Pong.StoredProcedure.sql\n"},
      // Dynamic SQL counts by default; the start itself is not its own need, though the cycle leads back.
      {{"needs", "Ping"},
       "key                           distance  path                                                         "
       "                        file\n"
       "Shop~StoredProcedure~Pong            1  Shop~StoredProcedure~Pong, Shop~StoredProcedure~Ping         "
       "                        Shop\\Procedures\\dbo.Pong.StoredProcedure.sql\n"
       "Shop~UserDefinedFunction~Dyn         1  Shop~UserDefinedFunction~Dyn, Shop~StoredProcedure~Ping      "
       "                        Shop\\Functions\\dbo.Dyn.UserDefinedFunction.sql\n"
       "Shop~View~TopItems                   1  Shop~View~TopItems, Shop~StoredProcedure~Ping                "
       "                        Shop\\Views\\dbo.TopItems.View.sql\n"
       "Shop~View~ItemView                   2  Shop~View~ItemView, Shop~View~TopItems, "
       "Shop~StoredProcedure~Ping                    Shop\\Views\\dbo.ItemView.View.sql\n"
       "Shop~Table~Items                     3  Shop~Table~Items, Shop~View~ItemView, Shop~View~TopItems, "
       "Shop~StoredProcedure~Ping  Shop\\Tables\\dbo.Items.Table.sql\n"},
      // Tables, views, functions, procedures; Ping's call of Pong gives way, the views' cycle stays.
      {{"order"},
       "order\n"
       "position  key                              file                                               "
       "before\n"
       "       1  Arc~Table~Items                  Arc\\Tables\\dbo.Items.Table.sql\n"
       "       2  Shop~Table~Items                 Shop\\Tables\\dbo.Items.Table.sql\n"
       "       3  Arc~View~Loop1                   Arc\\Views\\dbo.Loop1.View.sql\n"
       "       4  Arc~View~Loop2                   Arc\\Views\\dbo.Loop2.View.sql\n"
       "       5  Shop~View~ItemView               Shop\\Views\\dbo.ItemView.View.sql\n"
       "       6  Shop~View~TopItems               Shop\\Views\\dbo.TopItems.View.sql\n"
       "       7  Shop~UserDefinedFunction~Dyn     Shop\\Functions\\dbo.Dyn.UserDefinedFunction.sql\n"
       "       8  Shop~UserDefinedFunction~Noted   Shop\\Functions\\dbo.Noted.UserDefinedFunction.sql\n"
       "       9  Shop~UserDefinedFunction~Quoted  Shop\\Functions\\dbo.Quoted.UserDefinedFunction.sql\n"
       "      10  Shop~UserDefinedFunction~Unused  Shop\\Functions\\dbo.Unused.UserDefinedFunction.sql\n"
       "      11  Shop~StoredProcedure~Ping        Shop\\Procedures\\dbo.Ping.StoredProcedure.sql       "
       "Shop~StoredProcedure~Pong\n"
       "      12  Shop~StoredProcedure~Pong        Shop\\Procedures\\dbo.Pong.StoredProcedure.sql\n"
       "\n"
       "cycles\n"
       "size  objects                         edges\n"
       "   2  Arc~View~Loop1, Arc~View~Loop2  Arc~View~Loop1 -> Arc~View~Loop2\n"},
      {{"cycles"},
       "size  objects                                               edges\n"
       "   2  Arc~View~Loop1, Arc~View~Loop2                        Arc~View~Loop1 -> Arc~View~Loop2, "
       "Arc~View~Loop2 -> Arc~View~Loop1\n"
       "   2  Shop~StoredProcedure~Ping, Shop~StoredProcedure~Pong  Shop~StoredProcedure~Ping -> "
       "Shop~StoredProcedure~Pong, Shop~StoredProcedure~Pong -> Shop~StoredProcedure~Ping\n"},
      {{"check-order"},
       "from                       from_file                                     from_position  to           "
       "              to_file                                       to_position  line  column\n"
       "Shop~View~TopItems         Shop\\Views\\dbo.TopItems.View.sql                          2  "
       "Shop~View~ItemView         Shop\\Views\\dbo.ItemView.View.sql                        3     1      "
       "49\n"
       "Shop~StoredProcedure~Ping  Shop\\Procedures\\dbo.Ping.StoredProcedure.sql              8  "
       "Shop~StoredProcedure~Pong  Shop\\Procedures\\dbo.Pong.StoredProcedure.sql            9     2       "
       "6\n"
       "Arc~View~Loop1             Arc\\Views\\dbo.Loop1.View.sql                             11  "
       "Arc~View~Loop2             Arc\\Views\\dbo.Loop2.View.sql                           12     1      "
       "40\n"},
      {{"unused"},
       "key                              tier          file\n"
       "Arc~Table~Items                  unreferenced  Arc\\Tables\\dbo.Items.Table.sql\n"
       "Shop~UserDefinedFunction~Unused  unreferenced  Shop\\Functions\\dbo.Unused.UserDefinedFunction.sql\n"
       "Shop~UserDefinedFunction~Noted   comment-only  Shop\\Functions\\dbo.Noted.UserDefinedFunction.sql\n"
       "Shop~UserDefinedFunction~Quoted  string-only   Shop\\Functions\\dbo.Quoted.UserDefinedFunction.sql\n"
       "Shop~UserDefinedFunction~Dyn     dynamic-only  Shop\\Functions\\dbo.Dyn.UserDefinedFunction.sql\n" +
           kCallersUnseen},
      // The entry points of the roots file, by name and by key, are left out.
      {{"unused", "--roots", "roots.txt"},
       "key                              tier          file\n"
       "Shop~UserDefinedFunction~Noted   comment-only  Shop\\Functions\\dbo.Noted.UserDefinedFunction.sql\n"
       "Shop~UserDefinedFunction~Quoted  string-only   Shop\\Functions\\dbo.Quoted.UserDefinedFunction.sql\n"
       "Shop~UserDefinedFunction~Dyn     dynamic-only  Shop\\Functions\\dbo.Dyn.UserDefinedFunction.sql\n" +
           kCallersUnseen},
  });
}

// The same findings as in the text tables, now with paths, objects and edges as arrays. In the raw
// strings a doubled backslash is the JSON escape of one backslash in the path; the line break has
// to stand in an ordinary literal beside them, because a raw string would keep it as two
// characters.
TEST(DepsGraphCommands, JsonLinesFormat) {
  // The closing field of a record, without comma or brace, so that the records for ItemView in
  // both impact and needs can end with it.
  const std::string itemView = R"("file":"Shop\\Views\\dbo.ItemView.View.sql")";
  const std::string topItems = R"("file":"Shop\\Views\\dbo.TopItems.View.sql")";
  // Neighbouring literals are joined before any + is applied, so only the pieces next to itemView
  // and topItems need the operator. The last case has three records, the five unused objects less
  // the two roots.
  expectRuns({
      {{"impact", "Shop~Table~Items", "--format", "jsonl"},
       R"({"key":"Shop~View~ItemView","distance":1,"path":["Shop~View~ItemView","Shop~Table~Items"],)" +
           itemView + "}\n" +
           R"({"key":"Shop~View~TopItems","distance":2,"path":["Shop~View~TopItems","Shop~View~ItemView","Shop~Table~Items"],)" +
           topItems + "}\n" +
           R"({"key":"Shop~StoredProcedure~Ping","distance":3,"path":["Shop~StoredProcedure~Ping","Shop~View~TopItems","Shop~View~ItemView","Shop~Table~Items"],"file":"Shop\\Procedures\\dbo.Ping.StoredProcedure.sql"})"
           "\n"
           R"({"key":"Shop~StoredProcedure~Pong","distance":4,"path":["Shop~StoredProcedure~Pong","Shop~StoredProcedure~Ping","Shop~View~TopItems","Shop~View~ItemView","Shop~Table~Items"],"file":"Shop\\Procedures\\dbo.Pong.StoredProcedure.sql"})"
           "\n"},
      {{"needs", "TopItems", "--format", "jsonl"},
       R"({"key":"Shop~View~ItemView","distance":1,"path":["Shop~View~ItemView","Shop~View~TopItems"],)" +
           itemView + "}\n" +
           R"({"key":"Shop~Table~Items","distance":2,"path":["Shop~Table~Items","Shop~View~ItemView","Shop~View~TopItems"],"file":"Shop\\Tables\\dbo.Items.Table.sql"})"
           "\n"},
      {{"cycles", "--format", "jsonl"},
       R"({"size":2,"objects":["Arc~View~Loop1","Arc~View~Loop2"],"edges":["Arc~View~Loop1 -> Arc~View~Loop2","Arc~View~Loop2 -> Arc~View~Loop1"]})"
       "\n"
       R"({"size":2,"objects":["Shop~StoredProcedure~Ping","Shop~StoredProcedure~Pong"],"edges":["Shop~StoredProcedure~Ping -> Shop~StoredProcedure~Pong","Shop~StoredProcedure~Pong -> Shop~StoredProcedure~Ping"]})"
       "\n"},
      {{"check-order", "--format", "jsonl"},
       R"({"from":"Shop~View~TopItems","from_file":"Shop\\Views\\dbo.TopItems.View.sql","from_position":2,"to":"Shop~View~ItemView","to_file":"Shop\\Views\\dbo.ItemView.View.sql","to_position":3,"line":1,"column":49})"
       "\n"
       R"({"from":"Shop~StoredProcedure~Ping","from_file":"Shop\\Procedures\\dbo.Ping.StoredProcedure.sql","from_position":8,"to":"Shop~StoredProcedure~Pong","to_file":"Shop\\Procedures\\dbo.Pong.StoredProcedure.sql","to_position":9,"line":2,"column":6})"
       "\n"
       R"({"from":"Arc~View~Loop1","from_file":"Arc\\Views\\dbo.Loop1.View.sql","from_position":11,"to":"Arc~View~Loop2","to_file":"Arc\\Views\\dbo.Loop2.View.sql","to_position":12,"line":1,"column":40})"
       "\n"},
      {{"unused", "--format", "jsonl", "--roots", "roots.txt"},
       R"({"key":"Shop~UserDefinedFunction~Noted","tier":"comment-only","file":"Shop\\Functions\\dbo.Noted.UserDefinedFunction.sql"})"
       "\n"
       R"({"key":"Shop~UserDefinedFunction~Quoted","tier":"string-only","file":"Shop\\Functions\\dbo.Quoted.UserDefinedFunction.sql"})"
       "\n"
       R"({"key":"Shop~UserDefinedFunction~Dyn","tier":"dynamic-only","file":"Shop\\Functions\\dbo.Dyn.UserDefinedFunction.sql"})"
       "\n"},
  });
}

// order in JSON lines: a record per script, then the cycle that remains, each with its section's kind.
TEST(DepsGraphCommands, OrderInJsonLinesTellsItsSectionsApart) {
  // This test checks the first record, the eleventh and the end instead of the whole output, which
  // is enough to show the fields of both kinds and that the cycles follow the scripts.
  e2e::FixtureTree tree;
  writeGraphTree(tree);
  const e2e::RunResult result = e2e::runTool({"order", "--format", "jsonl"}, tree.root());
  EXPECT_EQ(result.status, 0);
  // A script with nothing to put off still has "before", as an empty array, so a reader finds the
  // same fields in each record checked here.
  EXPECT_TRUE(result.out.starts_with(
      R"({"kind":"order","position":1,"key":"Arc~Table~Items","file":"Arc\\Tables\\dbo.Items.Table.sql","before":[]})"
      "\n"))
      << result.out;
  // Ping is placed at 11 although it calls Pong at 12, and "before" names that put-off call. The
  // line break in the searched text makes sure the record ends there.
  EXPECT_NE(
      result.out.find(
          R"({"kind":"order","position":11,"key":"Shop~StoredProcedure~Ping","file":"Shop\\Procedures\\dbo.Ping.StoredProcedure.sql","before":["Shop~StoredProcedure~Pong"]})"
          "\n"),
      std::string::npos)
      << result.out;
  // Only the views' cycle is left, and with one edge where the cycles command lists two. Loop1 is
  // placed at 3 and Loop2 at 4, so Loop2's reference to Loop1 is met and only the one from Loop1
  // to Loop2 is broken.
  EXPECT_TRUE(result.out.ends_with(
      R"({"kind":"order","position":12,"key":"Shop~StoredProcedure~Pong","file":"Shop\\Procedures\\dbo.Pong.StoredProcedure.sql","before":[]})"
      "\n"
      R"({"kind":"cycles","size":2,"objects":["Arc~View~Loop1","Arc~View~Loop2"],"edges":["Arc~View~Loop1 -> Arc~View~Loop2"]})"
      "\n"))
      << result.out;
}

// A finding as SARIF must carry it: the rule, and the file, line and column of the reference behind it.
struct ExpectedResult {
  // The kind of finding: "cycle" for both cycles and order, "list-order" for check-order, "unused"
  // for unused.
  std::string ruleId;
  // Relative to the root of the tree and with forward slashes, unlike the backslashes of the file
  // column in the other formats.
  std::string uri;
  int line;
  // Counted from 1, as the line is: in "CREATE TABLE dbo.Items" the name begins at column 14.
  int column;
};

// Compares the log with the expected findings in their order. A field that is missing reads as a
// null value with empty text and number 0, so a long chain of names cannot run out of bounds and
// simply fails its comparison. An ASSERT in here leaves this function only; the caller goes on
// with its next case.
void expectSarif(const std::string& out, const std::vector<ExpectedResult>& expected) {
  // Must live as long as the function, since log, run, results and the rest are references into
  // it.
  const e2e::JsonDocument document = e2e::parseJson(out);
  ASSERT_TRUE(document.ok) << out;
  const e2e::JsonValue& log = document.value;
  EXPECT_EQ(log["version"].text, "2.1.0");
  ASSERT_EQ(log["runs"].items.size(), 1u);
  const e2e::JsonValue& run = log["runs"][0];
  EXPECT_EQ(run["tool"]["driver"]["name"].text, "sqlxdeps");
  const e2e::JsonValue& results = run["results"];
  // A missing "results" would also have a size of 0, so the kind is checked to tell it from an
  // empty array.
  ASSERT_EQ(results.kind, e2e::JsonValue::Kind::array);
  // The loop below indexes both lists by the same i, which needs equal sizes first.
  ASSERT_EQ(results.items.size(), expected.size()) << out;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].uri);
    const e2e::JsonValue& result = results[i];
    EXPECT_EQ(result["ruleId"].text, expected[i].ruleId);
    // Any wording will do, as long as there is a message.
    EXPECT_FALSE(result["message"]["text"].text.empty());
    ASSERT_EQ(result["locations"].items.size(), 1u);
    const e2e::JsonValue& physical = result["locations"][0]["physicalLocation"];
    EXPECT_EQ(physical["artifactLocation"]["uri"].text, expected[i].uri);
    // The reader holds numbers as double; line and column numbers this small compare exactly with
    // int.
    EXPECT_EQ(physical["region"]["startLine"].number, expected[i].line);
    EXPECT_EQ(physical["region"]["startColumn"].number, expected[i].column);
  }
}

TEST(DepsGraphCommands, SarifHoldsTheRequiredFieldsAndEachFindingsPlace) {
  // Only the words that differ; the loop adds the format to each case, so the trace shows the full
  // command.
  struct SarifCase {
    std::vector<std::string> arguments;
    std::vector<ExpectedResult> results;
  };
  // A cycle is placed at the reference behind its first edge: Loop1's at 1:40, Ping's at 2:6. The
  // unused findings keep the order of the text table, which goes by tier, and so begin with Arc's
  // table although Shop is listed first.
  const SarifCase cases[] = {
      {{"cycles"},
       {{"cycle", "Arc/Views/dbo.Loop1.View.sql", 1, 40},
        {"cycle", "Shop/Procedures/dbo.Ping.StoredProcedure.sql", 2, 6}}},
      // Only the cycle that does not give way stands in the way of an order.
      {{"order"}, {{"cycle", "Arc/Views/dbo.Loop1.View.sql", 1, 40}}},
      {{"check-order"},
       {{"list-order", "Shop/Views/dbo.TopItems.View.sql", 1, 49},
        {"list-order", "Shop/Procedures/dbo.Ping.StoredProcedure.sql", 2, 6},
        {"list-order", "Arc/Views/dbo.Loop1.View.sql", 1, 40}}},
      // An object nothing refers to is shown where its own script names it.
      {{"unused"},
       {{"unused", "Arc/Tables/dbo.Items.Table.sql", 1, 14},
        {"unused", "Shop/Functions/dbo.Unused.UserDefinedFunction.sql", 1, 17},
        {"unused", "Shop/Functions/dbo.Noted.UserDefinedFunction.sql", 1, 17},
        {"unused", "Shop/Functions/dbo.Quoted.UserDefinedFunction.sql", 1, 17},
        {"unused", "Shop/Functions/dbo.Dyn.UserDefinedFunction.sql", 1, 17}}},
  };
  e2e::FixtureTree tree;
  writeGraphTree(tree);
  for (const SarifCase& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--format", "sarif"});
    SCOPED_TRACE(commandOf(arguments));
    const e2e::RunResult result = e2e::runTool(arguments, tree.root());
    EXPECT_EQ(result.status, 0);
    // The summary stays on standard error, so standard output is a SARIF document and nothing
    // else.
    EXPECT_EQ(result.err, e2e::streamLines({kSummary}));
    expectSarif(result.out, c.results);
  }
}

// Status 1 when a finding that --fail-on names is there, whatever the command and format; 0 when not.
TEST(DepsGraphCommands, FailOnFindingsEndsWithStatusOne) {
  // Has no expected output: these cases are about the status and the notes, and the output itself
  // is compared in the tests above.
  struct FailCase {
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> notes;
  };
  // A command that lists the findings itself fails without a note. When --fail-on names something
  // the command does not show, a note on standard error tells the kind and the count: edges fails
  // on 2 cycles and 3 order findings, impact on 5 unused objects. In the last case neither --roots
  // nor --context code lowers the 3, because TopItems to ItemView, Ping to Pong and Loop1 to Loop2
  // are all references in code.
  const FailCase cases[] = {
      {{"cycles", "--fail-on", "cycles"}, 1, {}},
      {{"cycles", "--fail-on", "cycles", "--format", "sarif"}, 1, {}},
      {{"order", "--fail-on", "cycles", "--format", "jsonl"}, 1, {}},
      {{"check-order", "--fail-on", "order"}, 1, {}},
      {{"check-order", "--fail-on", "order", "--format", "sarif"}, 1, {}},
      {{"unused", "--fail-on", "unused", "--format", "jsonl"}, 1, {}},
      {{"edges", "--fail-on", "cycles,order"},
       1,
       {"sqlxdeps: failing on cycles: 2 found", "sqlxdeps: failing on order: 3 found"}},
      {{"impact", "Items", "--fail-on", "unused"},
       1,
       {"sqlxdeps: note: 'Items' names 2 objects, all of them taken as the start: Arc~Table~Items, "
        "Shop~Table~Items",
        "sqlxdeps: failing on unused: 5 found"}},
      // Nothing of the kind: status 0.
      {{"cycles", "--fail-on", "ambiguous,external,warnings"}, 0, {}},
      {{"unused", "--roots", "roots.txt", "--context", "code", "--fail-on", "order", "--format", "jsonl"},
       1,
       {"sqlxdeps: failing on order: 3 found"}},
  };
  e2e::FixtureTree tree;
  writeGraphTree(tree);
  for (const FailCase& c : cases) {
    SCOPED_TRACE(commandOf(c.arguments));
    const e2e::RunResult result = e2e::runTool(c.arguments, tree.root());
    EXPECT_EQ(result.status, c.status);
    // A failing status must not swallow the answer: the output is still written.
    EXPECT_FALSE(result.out.empty());
    std::vector<std::string> err = c.notes;
    err.push_back(kSummary);
    EXPECT_EQ(result.err, e2e::streamLines(err));
  }
}

TEST(DepsGraphCommands, NamesOfTheStart) {
  // Depth 2 cuts off Ping at distance 3 and Pong at 4. The path column is narrower than in the
  // full table, since its width follows the rows that remain.
  const std::string fromItemView =
      "key                 distance  path                                                      file\n"
      "Shop~View~ItemView         1  Shop~View~ItemView, Shop~Table~Items                      "
      "Shop\\Views\\dbo.ItemView.View.sql\n"
      "Shop~View~TopItems         2  Shop~View~TopItems, Shop~View~ItemView, Shop~Table~Items  "
      "Shop\\Views\\dbo.TopItems.View.sql\n";
  // The bare name Items gives the same table as Shop's key because nothing refers to Arc's Items,
  // so the second start adds no rows. The depth is accepted both as a separate word and after an
  // equals sign. In CSV the path is joined with semicolons, which keeps it one field between the
  // commas, and lines end in \r\n.
  expectRuns({
      // A key, a database.name and a name in another letter case, stopped at distance 2.
      {{"impact", "Shop~Table~Items", "--depth", "2"}, fromItemView},
      {{"impact", "shop.ITEMS", "--depth=2"}, fromItemView},
      // Items names a table in each database: both are the start, and standard error says so.
      {{"impact", "Items", "--depth", "2"},
       fromItemView,
       0,
       {"sqlxdeps: note: 'Items' names 2 objects, all of them taken as the start: Arc~Table~Items, "
        "Shop~Table~Items"}},
      {{"needs", "Pong", "--depth", "1", "--format", "csv"},
       "key,distance,path,file\r\n"
       "Shop~StoredProcedure~Ping,1,Shop~StoredProcedure~Ping;Shop~StoredProcedure~Pong,"
       "Shop\\Procedures\\dbo.Ping.StoredProcedure.sql\r\n"},
  });
}

TEST(DepsGraphCommands, UnknownNameFailsWithTheClosestNames) {
  e2e::FixtureTree tree;
  writeGraphTree(tree);
  // A known name beside an unknown one: the whole run fails and gives no partial answer for Items.
  const e2e::RunResult result = e2e::runTool({"impact", "Items", "Itemz"}, tree.root());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  // The note about Items still comes first, as the names are taken in turn. No summary follows,
  // unlike in the runs that succeed.
  EXPECT_EQ(result.err,
            e2e::streamLines({"sqlxdeps: note: 'Items' names 2 objects, all of them taken as the start: "
                              "Arc~Table~Items, Shop~Table~Items",
                              "sqlxdeps: usage failure: 'Itemz' names no catalogued object; the "
                              "closest are Arc~Table~Items, Shop~Table~Items, "
                              "Shop~UserDefinedFunction~Noted"}));
}

}  // namespace
