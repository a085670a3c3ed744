// sqlxdeps diff on fixture pairs: a BASE and a HEAD tree side by side in one temporary directory, the
// tool run from there with the relative roots base and head.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using Files = std::map<std::string, std::string>;

// Two listing levels have to agree here: the root list names the directory Sales, and its own list
// names the scripts with backslashes, while the map keys use forward slashes. The expected keys
// come from these paths, so Sales/Tables/dbo.Customer.Table.sql shows up as Sales~Table~Customer.
// Nearly all the tests use this tree as BASE, so editing a text, even its spacing, shifts the
// line, column and reference counts they expect.
const Files kBase = {
    {"filelist.txt", "Sales\n"},
    {"Sales/filelist.txt",
     "Tables\\dbo.Customer.Table.sql\n"
     "Tables\\dbo.Orders.Table.sql\n"
     "Views\\dbo.CustomerOrders.View.sql\n"
     "Procedures\\dbo.GetOrders.StoredProcedure.sql\n"
     "Procedures\\dbo.ShipOrder.StoredProcedure.sql\n"},
    {"Sales/Tables/dbo.Customer.Table.sql", "CREATE TABLE dbo.Customer (Id int);\n"},
    {"Sales/Tables/dbo.Orders.Table.sql", "CREATE TABLE dbo.Orders (Id int, CustomerId int);\n"},
    {"Sales/Views/dbo.CustomerOrders.View.sql",
     "CREATE VIEW dbo.CustomerOrders AS\n"
     "SELECT o.Id FROM dbo.Customer AS c JOIN dbo.Orders AS o ON o.CustomerId = c.Id;\n"},
    {"Sales/Procedures/dbo.GetOrders.StoredProcedure.sql",
     "CREATE PROCEDURE dbo.GetOrders AS\n"
     "SELECT Id FROM dbo.Orders;\n"},
    {"Sales/Procedures/dbo.ShipOrder.StoredProcedure.sql",
     "CREATE PROCEDURE dbo.ShipOrder AS\n"
     "UPDATE dbo.Orders SET Id = Id;\n"},
};

// BASE with dbo.Customer dropped while the view still names it, dbo.Orders changed, a function added,
// and GetOrders and ShipOrder now calling each other.
Files changedTree() {
  // The copy leaves kBase untouched. What is not reassigned below stays byte for byte equal to
  // BASE, notably the view, which is therefore expected under impact and dangling but not under
  // changed.
  Files head = kBase;
  head.erase("Sales/Tables/dbo.Customer.Table.sql");
  // The list is replaced together with the files: Customer's line goes with its erased script, and
  // OrderCount's line comes with the script added below.
  head["Sales/filelist.txt"] =
      "Tables\\dbo.Orders.Table.sql\n"
      "Views\\dbo.CustomerOrders.View.sql\n"
      "Functions\\dbo.OrderCount.UserDefinedFunction.sql\n"
      "Procedures\\dbo.GetOrders.StoredProcedure.sql\n"
      "Procedures\\dbo.ShipOrder.StoredProcedure.sql\n";
  head["Sales/Tables/dbo.Orders.Table.sql"] =
      "CREATE TABLE dbo.Orders (Id int, CustomerId int, Shipped bit);\n";
  head["Sales/Functions/dbo.OrderCount.UserDefinedFunction.sql"] =
      "CREATE FUNCTION dbo.OrderCount() RETURNS int AS\n"
      "BEGIN RETURN (SELECT COUNT(*) FROM dbo.Orders) END;\n";
  head["Sales/Procedures/dbo.GetOrders.StoredProcedure.sql"] =
      "CREATE PROCEDURE dbo.GetOrders AS\n"
      "SELECT Id FROM dbo.Orders;\n"
      "EXEC dbo.ShipOrder;\n";
  // This EXEC closes the circle with GetOrders. With only one of the two calls there would be an
  // added edge but no cycle.
  head["Sales/Procedures/dbo.ShipOrder.StoredProcedure.sql"] =
      "CREATE PROCEDURE dbo.ShipOrder AS\n"
      "UPDATE dbo.Orders SET Id = Id;\n"
      "EXEC dbo.GetOrders;\n";
  return head;
}

// The same texts with CR LF line ends.
Files withCrLf(const Files& files) {
  // Only the texts are converted; the paths stay the same. The lists are texts too, so they also
  // get CR LF.
  Files converted;
  for (const auto& [path, text] : files) {
    std::string crlf;
    // Both branches build a std::string so that the conditional has one type. The input must hold
    // bare LF: a text already ending in CR LF would come out as CR CR LF.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    converted[path] = crlf;
  }
  return converted;
}

// UTF-16LE with its byte order mark, for ASCII text.
std::string utf16(std::string_view text) {
  std::string bytes = "\xFF\xFE";
  // The low byte goes first and a zero byte follows, so 'A' becomes 41 00. The braces select the
  // initializer-list overload, which appends both bytes; a C string would end at the zero.
  for (char c : text) bytes.append({c, '\0'});
  return bytes;
}

// Holds one fixture directory with both trees below it, so a test can run the tool several times
// on the same files with different arguments.
class Pair {
 public:
  Pair(const Files& base, const Files& head) {
    for (const auto& [path, text] : base) tree_.write("base/" + path, text);
    for (const auto& [path, text] : head) tree_.write("head/" + path, text);
  }
  e2e::RunResult run(std::vector<std::string> arguments) const {
    // The vector is taken by value, so putting the subcommand in front does not change the
    // caller's list. An empty list still runs as a bare "diff".
    arguments.insert(arguments.begin(), "diff");
    return e2e::runTool(arguments, tree_.root());
  }

 private:
  e2e::FixtureTree tree_;
};

// Compares the whole JSON Lines output, so the order of groups and of records within them counts.
// Records about HEAD point into head, while the removed edge points into base, the one tree where
// its target exists. GetOrders and ShipOrder also refer to the changed Orders, but appear as
// changed and not under impact. The view refers to both Orders and Customer, yet has a single
// impact record, whose path goes through Customer.
TEST(DepsDiff, ReportsEachGroupOfTheChangeInOrder) {
  const Pair pair(kBase, changedTree());
  const e2e::RunResult result = pair.run({"base", "head", "--format=jsonl"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(
      result.out,
      R"({"kind":"added","key":"Sales~UserDefinedFunction~OrderCount","base_file":null,"head_file":"head\\Sales\\Functions\\dbo.OrderCount.UserDefinedFunction.sql"}
{"kind":"removed","key":"Sales~Table~Customer","base_file":"base\\Sales\\Tables\\dbo.Customer.Table.sql","head_file":null}
{"kind":"changed","key":"Sales~Table~Orders","base_file":"base\\Sales\\Tables\\dbo.Orders.Table.sql","head_file":"head\\Sales\\Tables\\dbo.Orders.Table.sql"}
{"kind":"changed","key":"Sales~StoredProcedure~GetOrders","base_file":"base\\Sales\\Procedures\\dbo.GetOrders.StoredProcedure.sql","head_file":"head\\Sales\\Procedures\\dbo.GetOrders.StoredProcedure.sql"}
{"kind":"changed","key":"Sales~StoredProcedure~ShipOrder","base_file":"base\\Sales\\Procedures\\dbo.ShipOrder.StoredProcedure.sql","head_file":"head\\Sales\\Procedures\\dbo.ShipOrder.StoredProcedure.sql"}
{"kind":"edges_added","from":"Sales~UserDefinedFunction~OrderCount","to":"Sales~Table~Orders","file":"head\\Sales\\Functions\\dbo.OrderCount.UserDefinedFunction.sql","line":2,"column":36}
{"kind":"edges_added","from":"Sales~StoredProcedure~GetOrders","to":"Sales~StoredProcedure~ShipOrder","file":"head\\Sales\\Procedures\\dbo.GetOrders.StoredProcedure.sql","line":3,"column":6}
{"kind":"edges_added","from":"Sales~StoredProcedure~ShipOrder","to":"Sales~StoredProcedure~GetOrders","file":"head\\Sales\\Procedures\\dbo.ShipOrder.StoredProcedure.sql","line":3,"column":6}
{"kind":"edges_removed","from":"Sales~View~CustomerOrders","to":"Sales~Table~Customer","file":"base\\Sales\\Views\\dbo.CustomerOrders.View.sql","line":2,"column":18}
{"kind":"impact","key":"Sales~UserDefinedFunction~OrderCount","distance":1,"path":["Sales~UserDefinedFunction~OrderCount","Sales~Table~Orders"],"file":"head\\Sales\\Functions\\dbo.OrderCount.UserDefinedFunction.sql"}
{"kind":"impact","key":"Sales~View~CustomerOrders","distance":1,"path":["Sales~View~CustomerOrders","Sales~Table~Customer"],"file":"head\\Sales\\Views\\dbo.CustomerOrders.View.sql"}
{"kind":"dangling","from":"Sales~View~CustomerOrders","file":"head\\Sales\\Views\\dbo.CustomerOrders.View.sql","line":2,"column":18,"context":"code","text":"dbo.Customer","to":["Sales~Table~Customer"]}
{"kind":"cycles","size":2,"objects":["Sales~StoredProcedure~GetOrders","Sales~StoredProcedure~ShipOrder"],"edges":["Sales~StoredProcedure~GetOrders -> Sales~StoredProcedure~ShipOrder","Sales~StoredProcedure~ShipOrder -> Sales~StoredProcedure~GetOrders"]}
)");
}

TEST(DepsDiff, TheSameTextReportsNothing) {
  Files decoded = kBase;
  // Only this one script is re-encoded, so HEAD mixes encodings within one tree.
  decoded["Sales/Tables/dbo.Orders.Table.sql"] = utf16(kBase.at("Sales/Tables/dbo.Orders.Table.sql"));
  struct Case {
    const char* name;
    Files head;
  };
  const Case cases[] = {
      {"the same tree", kBase},
      {"CR LF against LF", withCrLf(kBase)},
      {"UTF-16 against UTF-8", decoded},
  };
  for (const Case& c : cases) {
    const Pair pair(kBase, c.head);
    for (const char* format : {"text", "jsonl"}) {
      const e2e::RunResult result = pair.run({"base", "head", std::string("--format=") + format});
      EXPECT_EQ(result.status, 0) << c.name;
      EXPECT_EQ(result.out, "") << c.name << " " << format;
      // Standard output is empty, but the summary still goes to standard error. It covers both
      // trees: five scripts each make 10, with the list files not counted, and nine references
      // each make 18.
      EXPECT_EQ(result.err, e2e::streamLines({"sqlxdeps: 10 scripts read, 18 references found, 0 warnings"}))
          << c.name;
    }
  }
}

TEST(DepsDiff, HeadDefaultsToTheRoot) {
  const Pair pair(kBase, changedTree());
  const e2e::RunResult given = pair.run({"base", "head"});
  const e2e::RunResult defaulted = pair.run({"base", "--root=head"});
  EXPECT_EQ(defaulted.status, 0);
  // Without this check, two empty outputs would compare equal and the test would pass without
  // having compared a report.
  EXPECT_NE(given.out, "");
  EXPECT_EQ(defaulted.out, given.out);
}

// Covers the same change as the JSON Lines test, so the table's counts must match the records
// there, for example three objects changed and one new cycle. Tildes and backslashes are expected
// with a backslash in front and > as &gt;, so that Markdown shows them literally. The blank line
// after each summary matters as well: it ends the HTML block, so the list below is read as
// Markdown.
TEST(DepsDiff, MarkdownIsReadyForAReviewComment) {
  const Pair pair(kBase, changedTree());
  const e2e::RunResult result = pair.run({"base", "head", "--format=markdown"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, R"(### sqlxdeps diff

| change | count |
|---|---|
| objects added | 1 |
| objects removed | 1 |
| objects changed | 3 |
| edges added | 3 |
| edges removed | 1 |
| objects impacted | 2 |
| dangling references | 1 |
| new cycles | 1 |

<details>
<summary>objects added (1)</summary>

- Sales\~UserDefinedFunction\~OrderCount (head\\Sales\\Functions\\dbo.OrderCount.UserDefinedFunction.sql)

</details>

<details>
<summary>objects removed (1)</summary>

- Sales\~Table\~Customer (base\\Sales\\Tables\\dbo.Customer.Table.sql)

</details>

<details>
<summary>objects changed (3)</summary>

- Sales\~Table\~Orders (base\\Sales\\Tables\\dbo.Orders.Table.sql -&gt; head\\Sales\\Tables\\dbo.Orders.Table.sql)
- Sales\~StoredProcedure\~GetOrders (base\\Sales\\Procedures\\dbo.GetOrders.StoredProcedure.sql -&gt; head\\Sales\\Procedures\\dbo.GetOrders.StoredProcedure.sql)
- Sales\~StoredProcedure\~ShipOrder (base\\Sales\\Procedures\\dbo.ShipOrder.StoredProcedure.sql -&gt; head\\Sales\\Procedures\\dbo.ShipOrder.StoredProcedure.sql)

</details>

<details>
<summary>edges added (3)</summary>

- Sales\~UserDefinedFunction\~OrderCount -&gt; Sales\~Table\~Orders (head\\Sales\\Functions\\dbo.OrderCount.UserDefinedFunction.sql:2:36)
- Sales\~StoredProcedure\~GetOrders -&gt; Sales\~StoredProcedure\~ShipOrder (head\\Sales\\Procedures\\dbo.GetOrders.StoredProcedure.sql:3:6)
- Sales\~StoredProcedure\~ShipOrder -&gt; Sales\~StoredProcedure\~GetOrders (head\\Sales\\Procedures\\dbo.ShipOrder.StoredProcedure.sql:3:6)

</details>

<details>
<summary>edges removed (1)</summary>

- Sales\~View\~CustomerOrders -&gt; Sales\~Table\~Customer (base\\Sales\\Views\\dbo.CustomerOrders.View.sql:2:18)

</details>

<details>
<summary>objects impacted (2)</summary>

- Sales\~UserDefinedFunction\~OrderCount (distance 1: Sales\~UserDefinedFunction\~OrderCount -&gt; Sales\~Table\~Orders)
- Sales\~View\~CustomerOrders (distance 1: Sales\~View\~CustomerOrders -&gt; Sales\~Table\~Customer)

</details>

<details>
<summary>dangling references (1)</summary>

- head\\Sales\\Views\\dbo.CustomerOrders.View.sql:2:18: Sales\~View\~CustomerOrders names Sales\~Table\~Customer as dbo.Customer (code)

</details>

<details>
<summary>new cycles (1)</summary>

- 2 objects: Sales\~StoredProcedure\~GetOrders, Sales\~StoredProcedure\~ShipOrder

</details>
)");
}

TEST(DepsDiff, SarifResultsCarryTheirPlace) {
  const Pair pair(kBase, changedTree());
  const e2e::RunResult result = pair.run({"base", "head", "--format=sarif"});
  EXPECT_EQ(result.status, 0);
  // Each result is searched for as a substring, which leaves the rest of the log open but fixes
  // the key order and spacing inside the result. The URIs use forward slashes, unlike the
  // backslash paths of the other formats. The cycle is placed at the EXEC in GetOrders, the first
  // of its two edges.
  for (
      const char* expected : {
          R"({"ruleId":"dangling","level":"error","message":{"text":"Sales~View~CustomerOrders refers to Sales~Table~Customer as 'dbo.Customer', which the tree no longer catalogues"},"locations":[{"physicalLocation":{"artifactLocation":{"uri":"head/Sales/Views/dbo.CustomerOrders.View.sql"},"region":{"startLine":2,"startColumn":18}}}]})",
          R"({"ruleId":"cycle","level":"warning","message":{"text":"the change closes a circle of 2 objects that refer to each other: Sales~StoredProcedure~GetOrders, Sales~StoredProcedure~ShipOrder"},"locations":[{"physicalLocation":{"artifactLocation":{"uri":"head/Sales/Procedures/dbo.GetOrders.StoredProcedure.sql"},"region":{"startLine":3,"startColumn":6}}}]})",
      }) {
    EXPECT_NE(result.out.find(expected), std::string::npos) << expected << "\n" << result.out;
  }
}

TEST(DepsDiff, FailOnEndsWithStatusOneWhenAFindingIsThere) {
  const Pair changed(kBase, changedTree());
  const Pair same(kBase, kBase);
  struct Case {
    // A reference, so the cases share the two pairs above, which must be declared first and
    // outlive the array.
    const Pair& pair;
    const char* failOn;
    int status;
    std::string note;
  };
  const Case cases[] = {
      {changed, "dangling", 1, "sqlxdeps: failing on dangling references: 1 found"},
      {changed, "cycles", 1, "sqlxdeps: failing on new cycles: 1 found"},
      {changed, "removed,impact", 1, "sqlxdeps: failing on removed objects: 1 found"},
      {same, "dangling,cycles,removed,impact,warnings", 0, ""},
  };
  for (const Case& c : cases) {
    const e2e::RunResult result = c.pair.run({"base", "head", std::string("--fail-on=") + c.failOn});
    EXPECT_EQ(result.status, c.status) << c.failOn;
    // An empty note means that no message is checked; searching for an empty string would succeed
    // on any output.
    if (!c.note.empty()) {
      EXPECT_NE(result.err.find(c.note), std::string::npos) << result.err;
    }
  }
}

TEST(DepsDiff, FaultsOfUseAndATreeWithoutItsListEndWithStatusTwo) {
  // Both trees are complete and equal, so a failure can only come from the arguments of the case.
  const Pair pair(kBase, kBase);
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{}, "sqlxdeps: usage failure: BASE_ROOT is required"},
      {{"base", "head", "other"}, "sqlxdeps: usage failure: The following argument was not expected: other"},
      {{"missing", "head"},
       "sqlxdeps: file failure: the base tree's root list 'missing\\filelist.txt' does not exist"},
      {{"base", "missing"},
       "sqlxdeps: file failure: the head tree's root list 'missing\\filelist.txt' does not exist"},
  };
  for (const Case& c : cases) {
    const e2e::RunResult result = pair.run(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // The whole of standard error is compared, so the message must stand alone, without the
    // summary line of a finished run.
    EXPECT_EQ(result.err, e2e::streamLines({c.message}));
  }
}

}  // namespace
