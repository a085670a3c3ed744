// Long scripts among short ones: the long ones are scanned ahead of their turn (the longest in parts at
// once), and still come out in list order, with their warnings where a single thread would have written
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

constexpr int kScripts = 200;

std::string procedure(int number) {
  std::string name = std::to_string(number);
  name.insert(0, 1, 'P');
  return name;
}

std::string scriptPath(int number) {
  return "Procedures/dbo." + procedure(number) + ".StoredProcedure.sql";
}

// Scripts 0 and 199 are a thousand times longer than the rest, and 100 six thousand times, more than
// the shares of several threads, so that it is scanned in parts; 100 holds a byte that is no UTF-8 and
// ends in an open comment; 150, short, holds such a byte too.
void writeTree(const e2e::FixtureTree& tree) {
  std::string list;
  for (int i = 0; i < kScripts; ++i) {
    list += "Procedures\\dbo." + procedure(i) + ".StoredProcedure.sql\n";
    const std::string call = "EXEC dbo." + procedure((i + 1) % kScripts) + ";\n";
    std::string text = "CREATE PROCEDURE dbo." + procedure(i) + " AS\n";
    const int repeats = i == 100 ? 30000 : i == 0 || i == kScripts - 1 ? 5000 : 5;
    for (int r = 0; r < repeats; ++r) text += call;
    if (i == 100) text += "PRINT 'caf\xE9';\n/* open";
    if (i == 150) text += "PRINT 'caf\xE9';\n";
    tree.write("Db/" + scriptPath(i), text);
  }
  tree.write("Db/filelist.txt", list);
  tree.write("filelist.txt", "Db\n");
}

TEST(DepsLongScripts, ComeOutInListOrderOnAnyNumberOfThreads) {
  e2e::FixtureTree tree;
  writeTree(tree);
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"refs", "--format", "jsonl"}, {"edges", "--format", "csv"}}) {
    SCOPED_TRACE(command.front());
    std::vector<std::string> one = command, eight = command;
    one.insert(one.end(), {"-j", "1"});
    eight.insert(eight.end(), {"-j", "8"});
    const e2e::RunResult single = e2e::runTool(one, tree.root());
    const e2e::RunResult many = e2e::runTool(eight, tree.root());
    EXPECT_EQ(single.status, 0);
    EXPECT_EQ(many.status, 0);
    EXPECT_TRUE(single.out == many.out) << "the outputs differ";
    EXPECT_EQ(single.err, many.err);
    // Each script's references follow the one before it: the long script 100 between 99 and 101.
    const std::size_t before = many.out.find(procedure(99) + ".StoredProcedure.sql");
    const std::size_t at = many.out.find(procedure(100) + ".StoredProcedure.sql");
    const std::size_t after = many.out.find(procedure(101) + ".StoredProcedure.sql");
    if (command.front() == "refs") {
      EXPECT_LT(before, at);
      EXPECT_LT(at, after);
      EXPECT_NE(after, std::string::npos);
    }
    // The long script's warnings come before those of the short one listed after it.
    const std::size_t malformed = many.err.find("P100.StoredProcedure.sql:30002:11: bytes that are no UTF-8");
    const std::size_t open =
        many.err.find("P100.StoredProcedure.sql:30003:1: a comment that is never closed");
    const std::size_t later = many.err.find("P150.StoredProcedure.sql:7:11: bytes that are no UTF-8");
    EXPECT_NE(malformed, std::string::npos);
    EXPECT_LT(malformed, open);
    EXPECT_LT(open, later);
    EXPECT_NE(later, std::string::npos);
    EXPECT_NE(many.err.find("sqlxdeps: 200 scripts read, 41185 references found, 3 warnings"),
              std::string::npos)
        << many.err;
  }
}

}  // namespace
