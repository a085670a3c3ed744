// Bad input through the real executable: each malformed text and unreadable file gives its warning on
// standard error with its place, the rest of the output stays whole, and the run ends with status 0 (1
// when asked to fail on warnings). A root without its list is a failure of one line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Table A and table B, whose text each case gives; A names itself, B names A around the fault.
void writeTree(const e2e::FixtureTree& tree, const std::string& textOfB) {
  tree.write("filelist.txt", "Db\n");
  tree.write("Db/filelist.txt", "T\\dbo.A.Table.sql\nT\\dbo.B.Table.sql\n");
  tree.write("Db/T/dbo.A.Table.sql", "CREATE TABLE A (Id int);\n");
  tree.write("Db/T/dbo.B.Table.sql", textOfB);
}

const std::string kHeader = "from,file,line,column,context,text,to,also,resolution,self\r\n";
const std::string kSelfOfA =
    "Db~Table~A,Db\\T\\dbo.A.Table.sql,1,14,code,A,Db~Table~A,,same-database,true\r\n";

std::string rowOfB(int line, int column, const std::string& context) {
  return "Db~Table~B,Db\\T\\dbo.B.Table.sql," + std::to_string(line) + "," + std::to_string(column) + "," +
         context + ",A,Db~Table~A,,same-database,false\r\n";
}

struct Case {
  const char* what;
  std::string text;
  std::string rows;     // B's references
  std::string warning;  // after "sqlxdeps: warning: Db\T\dbo.B.Table.sql:"
  int references;       // found in both scripts
};

const std::string kMalformed =
    ": bytes that are no UTF-8; each such sequence is read as one character of no name";
const std::string kNeverClosed = " that is never closed runs to the end of the text";

std::vector<Case> cases() {
  return {
      // A malformed sequence is one character of no name; columns after it count it once.
      {"malformed UTF-8 in code", "SELECT 1;\n\xff A FROM A;\n", rowOfB(2, 3, "code") + rowOfB(2, 10, "code"),
       "2:1" + kMalformed, 3},
      {"malformed UTF-8 in a comment", "SELECT 1; -- \xc3 x\nSELECT A;\n", rowOfB(2, 8, "code"),
       "1:14" + kMalformed, 2},
      {"malformed UTF-8 in a string", "SELECT '\xe2\x82' + A;\n", rowOfB(1, 14, "code"), "1:9" + kMalformed,
       2},
      {"malformed UTF-8 in a quoted identifier", "SELECT [x\xffy], A;\n", rowOfB(1, 15, "code"),
       "1:10" + kMalformed, 2},
      {"unterminated comment", "SELECT A;\n/* open A", rowOfB(1, 8, "code") + rowOfB(2, 9, "comment"),
       "2:1: a comment" + kNeverClosed, 3},
      {"unterminated string", "SELECT A;\nSELECT 'open A", rowOfB(1, 8, "code") + rowOfB(2, 14, "string"),
       "2:8: a string" + kNeverClosed, 3},
      {"unterminated bracketed identifier", "SELECT A;\nSELECT [open A", rowOfB(1, 8, "code"),
       "2:8: a quoted identifier" + kNeverClosed, 2},
      {"unterminated double-quoted identifier", "SELECT A;\nSELECT \"open A", rowOfB(1, 8, "code"),
       "2:8: a quoted identifier" + kNeverClosed, 2},
      // FF FE, then "A;" LF "A" in UTF-16LE and one byte more: its place is just after the last A.
      {"UTF-16 of odd length",
       std::string("\xff\xfe"
                   "A\0;\0\n\0A\0B",
                   11),
       rowOfB(1, 1, "code") + rowOfB(2, 1, "code"),
       "2:2: UTF-16 text of an odd number of bytes; its last byte is left out", 3},
  };
}

TEST(DepsBadInput, MalformedTextWarnsWithItsPlaceAndTheRestStays) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    e2e::FixtureTree tree;
    writeTree(tree, c.text);
    const std::string warning = "sqlxdeps: warning: Db\\T\\dbo.B.Table.sql:" + c.warning;
    const std::string summary =
        "sqlxdeps: 2 scripts read, " + std::to_string(c.references) + " references found, 1 warning";
    const e2e::RunResult result = e2e::runTool({"refs", "--format", "csv"}, tree.root());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, kHeader + kSelfOfA + c.rows);
    EXPECT_EQ(result.err, e2e::streamLines({warning, summary}));

    const e2e::RunResult failing =
        e2e::runTool({"refs", "--format", "csv", "--fail-on", "warnings"}, tree.root());
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(failing.out, result.out);
    EXPECT_EQ(failing.err, e2e::streamLines({warning, "sqlxdeps: failing on warnings: 1 found", summary}));
  }
}

TEST(DepsBadInput, UnreadableScriptIsLeftOutWithAWarning) {
  if (e2e::windowsTool()) GTEST_SKIP() << "POSIX permissions";
  e2e::FixtureTree tree;
  writeTree(tree, "SELECT A;\n");
  std::filesystem::permissions(tree.root(),
                               std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  ASSERT_EQ(::chmod(tree.path("Db/T/dbo.B.Table.sql").c_str(), 0), 0);
  const e2e::RunResult result = e2e::runToolUnprivileged({"refs", "--format", "csv"}, tree.root());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kHeader + kSelfOfA);
  EXPECT_EQ(result.err, e2e::streamLines({"sqlxdeps: warning: Db\\T\\dbo.B.Table.sql: Permission denied; the "
                                          "script is left out",
                                          "sqlxdeps: 1 script read, 1 reference found, 1 warning"}));
}

// A listed script that is not there: sqlxref's warning, in its words, and the rest of the output.
TEST(DepsBadInput, MissingScriptIsWarnedAboutInSqlxrefsWords) {
  e2e::FixtureTree tree;
  writeTree(tree, "SELECT A;\n");
  tree.remove("Db/T/dbo.B.Table.sql");
  const e2e::RunResult result = e2e::runTool({"refs", "--format", "csv", "--fail-on=warnings"}, tree.root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, kHeader + kSelfOfA);
  EXPECT_EQ(result.err, e2e::streamLines({"Warning: File does not exist: '.\\Db\\T\\dbo.B.Table.sql'",
                                          "sqlxdeps: failing on warnings: 1 found",
                                          "sqlxdeps: 1 script read, 1 reference found, 1 warning"}));
}

// Nothing on standard output either, not even the start of a JSON document that streams its records.
TEST(DepsBadInput, RootWithoutItsListFailsInOneLine) {
  e2e::FixtureTree tree;
  tree.makeDirectory("empty");
  const std::vector<std::vector<std::string>> commands = {
      {"objects"}, {"refs"},  {"refs", "--format", "json"}, {"edges"}, {"edges", "--format", "json"},
      {"order"},   {"unused"}};
  for (std::vector<std::string> command : commands) {
    std::string label;
    for (const std::string& word : command) label += (label.empty() ? "" : " ") + word;
    command.insert(command.end(), {"-d", "empty"});
    const e2e::RunResult result = e2e::runTool(command, tree.root());
    EXPECT_EQ(result.status, 2) << label;
    EXPECT_EQ(result.out, "") << label;
    EXPECT_EQ(result.err, e2e::streamLines(
                              {"sqlxdeps: file failure: the root list 'empty\\filelist.txt' does not exist"}))
        << label;
  }
}

}  // namespace
