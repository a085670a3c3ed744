// The list files through the real executable: their format, the order of reading, first-wins keys, the
// warnings and cycles.
#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <utility>
#include <vector>

#include "catalogue/testing/script_paths.h"
#include "cli/testing/failure_report.h"
#include "harness.h"

namespace {

using e2e::FixtureTree;
using e2e::runTool;
using e2e::streamLines;

using Files = std::vector<std::pair<std::string, std::string>>;

// One fixture tree and the exact text both streams must carry after a run over it. Warnings about
// lists, absent or already being read, belong in out. Warnings about files that do not exist
// belong in err, together with the report itself.
struct ListCase {
  const char* what;
  Files files;  // relative path with slashes -> bytes; scripts are empty unless given text
  std::vector<std::string> out;
  // Warnings stand before the first report line, wherever in the lists they arise: every progress
  // line carries the total, as in "1 of 2", and that is known once the lists have been read to
  // their end.
  std::vector<std::string> err;
};

// Each case gets a fresh tree, so no file of one case can satisfy a path of the next. Both streams
// are compared whole, which makes an extra warning fail as surely as an absent one. Status 0 is
// required throughout, so a list that ends the run with a failure needs a test of its own.
void runCases(const std::vector<ListCase>& cases, const std::vector<std::string>& arguments = {}) {
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    const FixtureTree tree;
    for (const auto& [path, bytes] : c.files) tree.write(path, bytes);
    const e2e::RunResult result = runTool(arguments, tree.root());
    EXPECT_EQ(result.out, streamLines(c.out));
    EXPECT_EQ(result.err, streamLines(c.err));
    EXPECT_EQ(result.status, 0);
  }
}

// The literals are broken after \xFF because a hex escape takes every hex digit that follows, and
// the D or b of the next piece would be read as part of it. In the last case LF CR leaves an empty
// line between the two scripts; it names nothing and raises no warning.
TEST(ListFormat, LinesEndAtLfCrLfCrAndFf) {
  runCases({
      {"each line end, the last line without one",
       {{"filelist.txt",
         "Db\\T\\dbo.A.Table.sql\nDb\\T\\dbo.B.Table.sql\r\nDb\\T\\dbo.C.Table.sql\rDb\\T\\dbo.D.Table."
         "sql\xFF"
         "Db\\T\\dbo.E.Table.sql"},
        {"Db/T/dbo.A.Table.sql", ""},
        {"Db/T/dbo.B.Table.sql", ""},
        {"Db/T/dbo.C.Table.sql", ""},
        {"Db/T/dbo.D.Table.sql", ""},
        {"Db/T/dbo.E.Table.sql", ""}},
       {},
       {"1 of 5: Db\\T\\dbo.A.Table.sql", "2 of 5: Db\\T\\dbo.B.Table.sql", "3 of 5: Db\\T\\dbo.C.Table.sql",
        "4 of 5: Db\\T\\dbo.D.Table.sql", "5 of 5: Db\\T\\dbo.E.Table.sql"}},
      {"FF inside a line cuts it in two",
       {{"filelist.txt",
         "Db\\T\\dbo.A.Ta\xFF"
         "ble.sql\n"},
        {"Db/T/dbo.A.Table.sql", ""}},
       {},
       {"Warning: File does not exist: '.\\Db\\T\\dbo.A.Ta'", "Warning: File does not exist: '.\\ble.sql'"}},
      {"a lone CR at the very end, and LF CR as two line ends",
       {{"filelist.txt", "Db\\T\\dbo.A.Table.sql\n\rDb\\T\\dbo.B.Table.sql\r"},
        {"Db/T/dbo.A.Table.sql", ""},
        {"Db/T/dbo.B.Table.sql", ""}},
       {},
       {"1 of 2: Db\\T\\dbo.A.Table.sql", "2 of 2: Db\\T\\dbo.B.Table.sql"}},
  });
}

// A comment needs its semicolon as the very first byte of the line. One blank, or the three bytes
// of a byte-order mark, in front of it turns the line into a path that is looked up and warned
// about with those bytes kept. In the second case nothing is catalogued, so the warning is the
// whole output.
TEST(ListFormat, NothingIsTrimmedAndOnlyAFirstSemicolonComments) {
  runCases({
      {"leading blanks are part of the path",
       {{"filelist.txt", " Db\\T\\dbo.A.Table.sql\n\tDb\\T\\dbo.A.Table.sql\nDb\\T\\dbo.A.Table.sql\n"},
        {"Db/T/dbo.A.Table.sql", ""}},
       {},
       {"Warning: File does not exist: '.\\ Db\\T\\dbo.A.Table.sql'",
        "Warning: File does not exist: '.\\\tDb\\T\\dbo.A.Table.sql'", "1 of 1: Db\\T\\dbo.A.Table.sql"}},
      {"a blank before the semicolon",
       {{"filelist.txt", " ;Db\\T\\dbo.A.Table.sql\n;Db\\T\\dbo.A.Table.sql\n"},
        {"Db/T/dbo.A.Table.sql", ""}},
       {},
       {"Warning: File does not exist: '.\\ ;Db\\T\\dbo.A.Table.sql'"}},
      {"a semicolon later in a line belongs to the path",
       {{"filelist.txt", "Db\\T\\dbo.A;1.Table.sql\n"}, {"Db/T/dbo.A;1.Table.sql", ""}},
       {},
       {"1 of 1: Db\\T\\dbo.A;1.Table.sql"}},
      {"a byte-order mark makes the first line no comment",
       {{"filelist.txt", "\xEF\xBB\xBF;build list\r\nDb\\T\\dbo.A.Table.sql\r\n"},
        {"Db/T/dbo.A.Table.sql", ""}},
       {},
       {"Warning: File does not exist: '.\\\xEF\xBB\xBF;build list'", "1 of 1: Db\\T\\dbo.A.Table.sql"}},
  });
}

TEST(ListFormat, TrailingBlanksArePartOfThePath) {
  // Windows drops trailing blanks of a name before it looks, so there these lines find what they name.
  if (e2e::windowsTool()) GTEST_SKIP() << "trailing blanks are dropped by Windows";
  runCases({
      {"a line of blanks and a line with blanks after the name",
       {{"filelist.txt", "  \nDb\\T\\dbo.A.Table.sql \nDb\\T\\dbo.A.Table.sql\n"},
        {"Db/T/dbo.A.Table.sql", ""}},
       {},
       {"Warning: File does not exist: '.\\  '", "Warning: File does not exist: '.\\Db\\T\\dbo.A.Table.sql '",
        "1 of 1: Db\\T\\dbo.A.Table.sql"}},
  });
}

// In the first case Sales is read to its end before the Hr line. The text "B" in Sales' script is
// a reference to the Hr script, although that one is listed later, so searching starts after all
// lists are read. In the last case ./Sales// already ends in a separator, so "none" is appended
// directly and the warning shows '.\./Sales//none', while the report prints the normalized path.
TEST(ListFormat, DirectoriesAreReadDepthFirstWhereTheirLineStands) {
  runCases({
      {"a sub-directory's list is read before the next line",
       {{"filelist.txt", "Sales\nHr\\Tables\\dbo.B.Table.sql\n"},
        {"Sales/filelist.txt", "Tables\\dbo.A.Table.sql\nmissing.sql\n"},
        {"Sales/Tables/dbo.A.Table.sql", "B"},
        {"Hr/Tables/dbo.B.Table.sql", ""}},
       {},
       {"Warning: File does not exist: '.\\Sales\\missing.sql'", "1 of 2: Sales\\Tables\\dbo.A.Table.sql",
        "\tSales~Table~A", "\t\tHr~Table~B", "2 of 2: Hr\\Tables\\dbo.B.Table.sql"}},
      {"a sub-directory without a list",
       {{"filelist.txt", "Sales\nSales\\Tables\\dbo.A.Table.sql\n"}, {"Sales/Tables/dbo.A.Table.sql", ""}},
       {"Warning: File list does not exist: '.\\Sales\\filelist.txt'"},
       {"1 of 1: Sales\\Tables\\dbo.A.Table.sql"}},
      {"paths handed down keep their separators and dot segments",
       {{"filelist.txt", "./Sales//\n"},
        {"Sales/filelist.txt", "Tables\\.\\dbo.A.Table.sql\nnone\n"},
        {"Sales/Tables/dbo.A.Table.sql", ""}},
       {},
       {"Warning: File does not exist: '.\\./Sales//none'", "1 of 1: Sales\\Tables\\dbo.A.Table.sql"}},
  });
}

// A rooted line is not joined to the directory of its list, so its warning shows the path without
// the '.\' that relative lines get.
TEST(ListFormat, RootedLinesStandForThemselves) {
  const FixtureTree tree;
  tree.write("Db/T/dbo.A.Table.sql", "");
  const std::string rooted = e2e::toolPath(tree.path("Db/T/dbo.A.Table.sql"));
  const std::string missing = e2e::toolPath(tree.path("Db/T/dbo.None.Table.sql"));
  tree.write("filelist.txt", rooted + "\n" + missing + "\nC:a.sql\n");

  const e2e::RunResult result = runTool({}, tree.root());
  // The report prints backslashes even where the list line had slashes, whereas the warning
  // repeats the line as written. That is why rooted is converted here and missing is not.
  std::string printed = rooted;
  for (char& byte : printed) {
    if (byte == '/') byte = '\\';
  }
  // C:a.sql has no separator after its colon, so it is joined to the root like any relative line.
  EXPECT_EQ(result.err, streamLines({"Warning: File does not exist: '" + missing + "'",
                                     "Warning: File does not exist: '.\\C:a.sql'", "1 of 1: " + printed}));
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
}

// The one list is read for the root and again for Sub, each time with its lines joined to the
// directory at hand. That is no cycle, though the same file is still open: what counts is the
// directory. The descent stops because Sub\Sub does not exist.
TEST(ListFormat, ARootedListNameIsReadInEveryDirectory) {
  const FixtureTree tree;
  tree.write("lists/all.txt", "Sub\nDb\\T\\dbo.A.Table.sql\nDb\\T\\dbo.B.Table.sql\n");
  tree.write("Db/T/dbo.A.Table.sql", "");
  tree.write("Sub/Db/T/dbo.B.Table.sql", "");

  const e2e::RunResult result = runTool({"-l", e2e::toolPath(tree.path("lists/all.txt"))}, tree.root());
  // The first two warnings come from reading the list for Sub, where only B is found. Back at the
  // root, A is found and B is not, which gives the third.
  EXPECT_EQ(result.err, streamLines({
                            "Warning: File does not exist: '.\\Sub\\Sub'",
                            "Warning: File does not exist: '.\\Sub\\Db\\T\\dbo.A.Table.sql'",
                            "Warning: File does not exist: '.\\Db\\T\\dbo.B.Table.sql'",
                            "1 of 2: Db\\T\\dbo.A.Table.sql",
                            "2 of 2: Sub\\Db\\T\\dbo.B.Table.sql",
                        }));
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
}

// A root that does not exist has no identity to guard; that is no failure. Its rooted list is read, and its
// entries are joined to the root as written.
TEST(ListFormat, ARootedListUnderAMissingRootIsReadAndItsEntriesWarned) {
  const FixtureTree tree;
  tree.write("Db/T/dbo.B.Table.sql", "");
  const std::string rootedScript = e2e::toolPath(tree.path("Db/T/dbo.B.Table.sql"));
  // The first two lines are relative and fail under the absent root. The third is rooted and is
  // found all the same, so the run still has one script to report.
  tree.write("all.txt", "Db\\T\\dbo.A.Table.sql\nSub\n" + rootedScript + "\n");
  const e2e::RunResult result =
      runTool({"-d", "nonexistent", "-l", e2e::toolPath(tree.path("all.txt"))}, tree.root());
  std::string printed = rootedScript;
  for (char& byte : printed) {
    if (byte == '/') byte = '\\';
  }
  EXPECT_EQ(result.err,
            streamLines({"Warning: File does not exist: 'nonexistent\\Db\\T\\dbo.A.Table.sql'",
                         "Warning: File does not exist: 'nonexistent\\Sub'", "1 of 1: " + printed}));
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
}

// The lists open on the way down are held by the reader, not on the machine's stack: a chain of lists
// a hundred thousand deep, each naming the next directory by its rooted path, ends with the report.
TEST(ListFormat, ListsNestedAHundredThousandDeepEndWithTheReport) {
  // Under Wine every file operation costs many times more; a tenth of the depth is still several times
  // what the Windows build's 2 MB stack would hold as recursion.
  const int kLevels = e2e::windowsTool() ? 10000 : 100000;
  const FixtureTree tree(FixtureTree::Storage::memory);
  // The directories are siblings, levels/1, levels/2 and so on, so the nesting lies in the lists
  // and not in the file system.
  const auto level = [](int number) { return "levels/" + std::to_string(number); };
  tree.write("filelist.txt", level(1) + "\n");
  for (int number = 1; number < kLevels; ++number) {
    // The next directory is named by its rooted path, which replaces the path so far. A relative
    // line would be joined to it, and the path would grow with every level.
    tree.write(level(number) + "/filelist.txt", e2e::toolPath(tree.path(level(number + 1))) + "\n");
  }
  tree.write(level(kLevels) + "/filelist.txt", "Db\\T\\dbo.Deep.Table.sql\n");
  // The text is the script's own object name, so the report shows the script with itself as its
  // one reference. That proves the deepest file was opened and searched, not merely listed.
  tree.write(level(kLevels) + "/Db/T/dbo.Deep.Table.sql", "Deep");
  std::string printed = e2e::toolPath(tree.path(level(kLevels))) + "\\Db\\T\\dbo.Deep.Table.sql";
  for (char& byte : printed) {
    if (byte == '/') byte = '\\';
  }
  const e2e::RunResult result = runTool({}, tree.root());
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, streamLines({"1 of 1: " + printed, "\tDb~Table~Deep", "\t\tDb~Table~Deep"}));
  EXPECT_EQ(result.status, 0);
}

// An empty name does not fall back to filelist.txt, which is present here. The path read is the
// directory itself, and that ends the run with a failure.
TEST(ListFormat, AnEmptyListNameTriesToReadTheDirectory) {
  const FixtureTree tree;
  tree.write("filelist.txt", "Db\\T\\dbo.A.Table.sql\n");
  const e2e::RunResult result = runTool({"-l", ""}, tree.root());
  // Just the start of the message is compared, so the wording of the reason after the path stays
  // open.
  cli::expectFailureReport(result.out, "", "file", ".: ", cli::MessageMatch::kStart);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 1);
}

// A sub-directory without a list earns a warning and status 0. Here the list's name exists but
// cannot be read as a file, and that ends the run with status 1.
TEST(ListFormat, AListThatIsADirectoryFails) {
  const FixtureTree tree;
  tree.write("filelist.txt", "Sub\n");
  tree.makeDirectory("Sub/filelist.txt");
  const e2e::RunResult result = runTool({}, tree.root());
  cli::expectFailureReport(result.out, "", "file", ".\\Sub\\filelist.txt: ", cli::MessageMatch::kStart);
  EXPECT_EQ(result.status, 1);
}

// The key is made of the database folder, the type and the object name, as in Db~Table~A. A dbo.
// prefix does not enter it, so New\Db\T\A.Table.sql and Db\T\dbo.A.Table.sql collide, and the
// later one is dropped without a warning. The last case lists a before A, yet A is reported first:
// the report goes by object name, not by list order.
TEST(Catalogue, TheFirstScriptWithAKeyWins) {
  runCases({
      {"a script listed twice",
       {{"filelist.txt", "Db\\T\\dbo.A.Table.sql\nDb\\T\\dbo.A.Table.sql\n.\\Db\\T\\dbo.A.Table.sql\n"},
        {"Db/T/dbo.A.Table.sql", ""}},
       {},
       {"1 of 1: Db\\T\\dbo.A.Table.sql"}},
      {"the same key in two directories, depth first",
       {{"filelist.txt", "New\nDb\\T\\dbo.A.Table.sql\n"},
        {"New/filelist.txt", "Db\\T\\A.Table.sql\n"},
        {"New/Db/T/A.Table.sql", ""},
        {"Db/T/dbo.A.Table.sql", ""}},
       {},
       {"1 of 1: New\\Db\\T\\A.Table.sql"}},
      {"letter-case variants of the prefix and the extension give one key",
       {{"filelist.txt", "Db\\T\\DBO.A.Table.SQL\nNew\n"},
        {"New/filelist.txt", "Db\\T\\dbo.A.Table.sql\n"},
        {"Db/T/DBO.A.Table.SQL", ""},
        {"New/Db/T/dbo.A.Table.sql", ""}},
       {},
       {"1 of 1: Db\\T\\DBO.A.Table.SQL"}},
      {"keys are case-sensitive",
       {{"filelist.txt", "Db\\T\\dbo.a.Table.sql\nDb\\T\\dbo.A.Table.sql\n"},
        {"Db/T/dbo.A.Table.sql", ""},
        {"Db/T/dbo.a.Table.sql", ""}},
       {},
       {"1 of 2: Db\\T\\dbo.A.Table.sql", "2 of 2: Db\\T\\dbo.a.Table.sql"}},
  });
}

// Long lists have their Names built ahead on other threads; what the run reads and writes must stay that
// of reading the lines one by one: warnings in line order, the first script of a key kept, a directory
// read where its line stands.
TEST(Catalogue, ALongListReadsAsLineByLine) {
  const FixtureTree tree;
  std::string list;
  std::vector<std::string> warnings;
  std::vector<std::string> kept;  // report paths, in object-name order (the numbers sort as the lines)
  for (int i = 0; i < 400; ++i) {
    // Three digits with leading zeros make the names sort as text in the order of the loop, so
    // kept needs no sorting to match the report.
    char number[8];
    std::snprintf(number, sizeof number, "%03d", i);
    const std::string name = std::string("N") + number;
    if (i % 10 == 3) {
      list += "Db\\T\\dbo." + name + ".Table.sql\n";
      warnings.push_back("Warning: File does not exist: '.\\Db\\T\\dbo." + name + ".Table.sql'");
    } else if (i % 10 == 7) {
      // The key of the line before, from another folder: dropped.
      const std::string before = std::string("N") + std::to_string(i - 1 + 1000).substr(1);
      list += "Db\\U\\" + before + ".Table.sql\n";
      // The dropped script does exist, so its line cannot raise a warning, and its absence from
      // the report is due to the key alone.
      tree.write("Db/U/" + before + ".Table.sql", "");
    } else if (i == 250) {
      // 250 ends in 0, so neither test above catches it. The directory line stands in the middle
      // of the long list, followed by a comment whose path does not exist and would be warned
      // about if it were read.
      list += "Sub\n;Sub\\Db\\T\\dbo.N999.Table.sql\n";
      tree.write("Sub/filelist.txt", "Db\\T\\dbo." + name + ".Table.sql\n");
      tree.write("Sub/Db/T/dbo." + name + ".Table.sql", "");
      kept.push_back("Sub\\Db\\T\\dbo." + name + ".Table.sql");
    } else {
      list += "Db\\T\\dbo." + name + ".Table.sql\n";
      tree.write("Db/T/dbo." + name + ".Table.sql", "");
      kept.push_back("Db\\T\\dbo." + name + ".Table.sql");
    }
  }
  tree.write("filelist.txt", list);
  std::vector<std::string> err = warnings;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    err.push_back(std::to_string(i + 1) + " of " + std::to_string(kept.size()) + ": " + kept[i]);
  }
  const e2e::RunResult result = runTool({}, tree.root());
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, streamLines(err));
  EXPECT_EQ(result.status, 0);
}

// Each path is listed alone, and its script's text must refer to the script itself. The key is
// then printed twice, as the script's own and as its reference, so a wrong key shows in the
// output.
TEST(Catalogue, KeysComeFromTheScriptPaths) {
  for (const catalogue::ScriptPathCase& c : catalogue::kScriptPathCases) {
    SCOPED_TRACE(std::string(c.path));
    const FixtureTree tree;
    std::string file(c.path);
    // The list line keeps the backslashes, while the fixture takes paths with slashes.
    for (char& byte : file) {
      if (byte == '\\') byte = '/';
    }
    tree.write("filelist.txt", std::string(c.path) + "\r\n");
    tree.write(file, c.text);
    const e2e::RunResult result = runTool({}, tree.root());
    const std::string key(c.key);
    EXPECT_EQ(result.err, streamLines({"1 of 1: " + std::string(c.path), "\t" + key, "\t\t" + key}));
    EXPECT_EQ(result.status, 0);
  }
}

TEST(Cycles, AListLeadingBackToADirectoryBeingReadIsNotReadAgain) {
  const FixtureTree tree;
  const std::string absoluteRoot = e2e::toolPath(tree.root());
  runCases({
      {"through .",
       {{"filelist.txt", "Db\\T\\dbo.A.Table.sql\n.\nDb\\T\\dbo.B.Table.sql\n"},
        {"Db/T/dbo.A.Table.sql", ""},
        {"Db/T/dbo.B.Table.sql", ""}},
       {"Warning: File list is already being read: '.\\.\\filelist.txt'"},
       {"1 of 2: Db\\T\\dbo.A.Table.sql", "2 of 2: Db\\T\\dbo.B.Table.sql"}},
      {"through ..",
       {{"filelist.txt", "Sub\nDb\\T\\dbo.B.Table.sql\n"},
        {"Sub/filelist.txt", "..\nDb\\T\\dbo.A.Table.sql\n"},
        {"Sub/Db/T/dbo.A.Table.sql", ""},
        {"Db/T/dbo.B.Table.sql", ""}},
       {"Warning: File list is already being read: '.\\Sub\\..\\filelist.txt'"},
       {"1 of 2: Sub\\Db\\T\\dbo.A.Table.sql", "2 of 2: Db\\T\\dbo.B.Table.sql"}},
      {"a directory naming itself",
       {{"filelist.txt", "Sub\n"},
        {"Sub/filelist.txt", "..\\Sub\\\nDb\\T\\dbo.A.Table.sql\n"},
        {"Sub/Db/T/dbo.A.Table.sql", ""}},
       {"Warning: File list is already being read: '.\\Sub\\..\\Sub\\filelist.txt'"},
       {"1 of 1: Sub\\Db\\T\\dbo.A.Table.sql"}},
      {"a deeper cycle",
       {{"filelist.txt", "A\n"},
        {"A/filelist.txt", "B\n"},
        {"A/B/filelist.txt", "..\\..\\A\nDb\\T\\dbo.A.Table.sql\n"},
        {"A/B/Db/T/dbo.A.Table.sql", ""}},
       {"Warning: File list is already being read: '.\\A\\B\\..\\..\\A\\filelist.txt'"},
       {"1 of 1: A\\B\\Db\\T\\dbo.A.Table.sql"}},
  });

  // Through an absolute path, in a tree of its own, since the line names the tree.
  tree.write("filelist.txt", "Sub\n");
  // The root is open as "." and comes back here under its absolute path, so comparing the two
  // texts would not reveal the cycle.
  tree.write("Sub/filelist.txt", absoluteRoot + "\nDb\\T\\dbo.A.Table.sql\n");
  tree.write("Sub/Db/T/dbo.A.Table.sql", "");
  const e2e::RunResult result = runTool({}, tree.root());
  EXPECT_EQ(result.out,
            streamLines({"Warning: File list is already being read: '" + absoluteRoot + "\\filelist.txt'"}));
  EXPECT_EQ(result.err, streamLines({"1 of 1: Sub\\Db\\T\\dbo.A.Table.sql"}));
  EXPECT_EQ(result.status, 0);
}

// A directory counts as being read just until its list ends, so B may be entered again after A's
// list has finished with it. Its warning then appears twice, once for each route, while its script
// has the same key both times and is kept once, under the normalized path.
TEST(Cycles, ADirectoryReachedTwiceWithoutACycleIsReadTwice) {
  runCases({
      {"two lists name one directory",
       {{"filelist.txt", "A\nB\n"},
        {"A/filelist.txt", "..\\B\n"},
        {"B/filelist.txt", "Db\\T\\dbo.X.Table.sql\nmissing.sql\n"},
        {"B/Db/T/dbo.X.Table.sql", ""}},
       {},
       {"Warning: File does not exist: '.\\A\\..\\B\\missing.sql'",
        "Warning: File does not exist: '.\\B\\missing.sql'", "1 of 1: B\\Db\\T\\dbo.X.Table.sql"}},
      {"one list names a directory twice",
       {{"filelist.txt", "B\nB\n"}, {"B/filelist.txt", "missing.sql\n"}},
       {},
       {"Warning: File does not exist: '.\\B\\missing.sql'",
        "Warning: File does not exist: '.\\B\\missing.sql'"}},
  });
}

}  // namespace
