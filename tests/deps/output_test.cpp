// Where the output goes and what decides it: the same bytes on one thread and on eight, -o FILE in
// place of standard output, and a file that cannot be made a failure of one line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Enough scripts, each naming a few others in code, comments, strings and dynamic SQL, that the work
// is shared out over threads and comes back out of order.
std::string procedure(int number) {
  std::string name = std::to_string(number);
  name.insert(0, 1, 'P');
  return name;
}

void writeWideTree(const e2e::FixtureTree& tree) {
  constexpr int kScripts = 300;
  std::string list;
  for (int i = 0; i < kScripts; ++i) {
    const std::string name = procedure(i);
    list += "Procedures\\dbo." + name + ".StoredProcedure.sql\n";
    std::string text = "CREATE PROCEDURE dbo." + name + " AS\n";
    for (int step : {1, 7, 31}) {
      const std::string other = procedure((i + step) % kScripts);
      text +=
          "EXEC dbo." + other + ";\n-- " + other + "\nEXEC(N'EXEC " + other + "');\nPRINT '" + other + "';\n";
    }
    tree.write("Db/Procedures/dbo." + name + ".StoredProcedure.sql", text);
  }
  tree.write("Db/filelist.txt", list);
  tree.write("filelist.txt", "Db\n");
}

std::string readFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << stream.rdbuf();
  return bytes.str();
}

TEST(DepsOutput, SameOutputOnOneThreadAndOnEight) {
  e2e::FixtureTree tree;
  writeWideTree(tree);
  const std::vector<std::vector<std::string>> commands = {
      {"refs", "--format", "jsonl"},
      {"refs", "--format", "json"},
      {"edges"},
      {"edges", "--format", "csv"},
      {"objects"},
      {"order", "--format", "jsonl"},
      {"cycles"},
      {"impact", "P0"},
      {"check-order"},
      {"unused", "--format", "sarif"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front());
    std::vector<std::string> one = command, eight = command;
    one.insert(one.end(), {"-j", "1"});
    eight.insert(eight.end(), {"--jobs", "8"});
    const e2e::RunResult single = e2e::runTool(one, tree.root());
    const e2e::RunResult many = e2e::runTool(eight, tree.root());
    EXPECT_EQ(single.status, many.status);
    EXPECT_FALSE(single.out.empty());
    EXPECT_TRUE(single.out == many.out) << "the outputs differ";
    EXPECT_EQ(single.err, many.err);
  }
  // 300 scripts, each naming itself once and three others in four contexts.
  const e2e::RunResult refs = e2e::runTool({"refs", "--format", "jsonl", "-j", "8"}, tree.root());
  EXPECT_EQ(refs.err, e2e::streamLines({"sqlxdeps: 300 scripts read, 3900 references found, 0 warnings"}));
}

// The edges table is laid out before the scan from the catalogue's keys: one long name among twelve
// widens its own row and pads no other.
TEST(DepsOutput, EdgesTableIsNotPaddedForItsLongestKey) {
  e2e::FixtureTree tree;
  const std::string longName = "OrdersOfEveryCustomerSinceTheBeginning";
  std::vector<std::string> tables = {longName};
  for (char digit = '0'; digit <= '9'; ++digit) tables.push_back(std::string("T") + digit);
  std::string list = "Procedures\\P.StoredProcedure.sql\n";
  for (const std::string& table : tables) {
    list.append("Tables\\").append(table).append(".Table.sql\n");
    tree.write("Db/Tables/" + table + ".Table.sql", std::string("CREATE TABLE ").append(table).append(";\n"));
  }
  tree.write(
      "Db/Procedures/P.StoredProcedure.sql",
      std::string("CREATE PROCEDURE P AS\nSELECT * FROM T1 JOIN ").append(longName).append(" JOIN T2;\n"));
  tree.write("Db/filelist.txt", list);
  tree.write("filelist.txt", "Db\n");
  const e2e::RunResult result = e2e::runTool({"edges"}, tree.root());
  EXPECT_EQ(result.status, 0) << result.err;
  std::string expected =
      "from                  to                      code  dynamic  string  comment    line  column\n"
      "Db~StoredProcedure~P  Db~Table~T1                1        0       0        0       2      15\n";
  expected.append("Db~StoredProcedure~P  Db~Table~").append(longName);
  expected.append("       1        0       0        0       2      23\n");
  expected.append(
      "Db~StoredProcedure~P  Db~Table~T2                1        0       0        0       2      67\n");
  EXPECT_EQ(result.out, expected);
}

TEST(DepsOutput, OutputFileTakesTheDataAndStandardOutputStaysEmpty) {
  e2e::FixtureTree tree;
  writeWideTree(tree);
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"edges", "--format", "dot"}, {"refs", "--format", "json"}}) {
    SCOPED_TRACE(command.front());
    const e2e::RunResult toStdout = e2e::runTool(command, tree.root());
    std::vector<std::string> toFile = command;
    toFile.insert(toFile.end(), {"-o", "out.txt"});
    const e2e::RunResult result = e2e::runTool(toFile, tree.root());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, toStdout.err);
    EXPECT_FALSE(toStdout.out.empty());
    EXPECT_TRUE(readFile(tree.path("out.txt")) == toStdout.out) << "the file differs from standard output";
  }
}

TEST(DepsOutput, OutputIntoAMissingDirectoryFailsInOneLine) {
  e2e::FixtureTree tree;
  writeWideTree(tree);
  const e2e::RunResult result = e2e::runTool({"edges", "--output", "missing/edges.txt"}, tree.root());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  ASSERT_TRUE(result.err.starts_with("sqlxdeps: file failure: missing/edges.txt: ")) << result.err;
  EXPECT_TRUE(result.err.ends_with(e2e::streamLines({""}))) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

}  // namespace
