// Inputs that nobody writes on purpose, through the real executable: huge and binary lists, NUL bytes,
// deep trees, big scripts, directories and unreadable files where scripts are expected, streams that
// refuse what is written, and object names that are hostile patterns. Every run must end by itself with
// the report, warnings and exit status that the rules give, or with a clean failure report.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/testing/failure_report.h"
#include "harness.h"

namespace {

using cli::expectFailureReport;
using cli::MessageMatch;
using e2e::FixtureTree;
using e2e::RunResult;
using e2e::runTool;
using e2e::runToolWith;
using e2e::Stream;
using e2e::streamLines;

using namespace std::string_literals;

// Byte-for-byte equality that shows where two long texts part, not the whole of them.
void expectBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return;
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const std::size_t from = at < 40 ? 0 : at - 40;
  ADD_FAILURE() << "texts of " << actual.size() << " and " << expected.size() << " bytes part at byte " << at
                << "\n  actual:   " << ::testing::PrintToString(actual.substr(from, 120))
                << "\n  expected: " << ::testing::PrintToString(expected.substr(from, 120));
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// ---- Lists ----

TEST(HostileLists, OneLineOfTenMegabytesIsOnePathThatDoesNotExist) {
  const FixtureTree tree;
  const std::string line = repeated("x", 10 * 1024 * 1024);
  tree.write("filelist.txt", line);
  const RunResult result = runTool({}, tree.root());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  expectBytes(result.err, streamLines({"Warning: File does not exist: '.\\" + line + "'"}));
}

TEST(HostileLists, MegabyteBehindANulStaysInTheScriptPath) {
  // The file system sees the path up to the NUL; the Name, its pattern match and the report see it all.
  // One megabyte: the script path pattern reads every character of the path, which under the sanitizers
  // takes seconds per megabyte.
  const FixtureTree tree;
  const std::string tail = repeated("x", 1024 * 1024);
  tree.write("db/Tables/dbo.T.Table.sql", "select 1 from T");
  tree.write("filelist.txt", "db\\Tables\\dbo.T.Table.sql\0"s + tail + "\n");
  const RunResult result = runTool({}, tree.root());
  EXPECT_EQ(result.status, 0) << result.out.substr(0, 300);
  EXPECT_EQ(result.out, "");
  expectBytes(result.err, streamLines({"1 of 1: db\\Tables\\dbo.T.Table.sql\0"s + tail, "\tdb~Table~T",
                                       "\t\tdb~Table~T"}));
}

TEST(HostileLists, HundredThousandLinesOfEveryKind) {
  const FixtureTree tree;
  tree.write("db/Tables/dbo.A.Table.sql", "select * from b");
  tree.write("db/Tables/dbo.B.Table.sql", "create table B (Id int)");
  const char* const lineEnds[] = {"\n", "\r\n", "\r", "\xFF"};
  std::string list;
  for (int i = 0; i < 100000; ++i) {
    switch (i % 5) {
      case 0:
        list += "db\\Tables\\dbo.A.Table.sql";
        break;
      case 1:
        list += ";comment " + std::to_string(i);
        break;
      case 2:
        break;  // an empty line
      case 3:
        list += "db/Tables/dbo.B.Table.sql";
        break;
      case 4:
        list += i == 50004 ? "db\\Tables\\missing.sql" : "db\\Tables\\..\\Tables\\dbo.A.Table.sql";
        break;
    }
    list += lineEnds[i % 4];
  }
  tree.write("filelist.txt", list);
  const RunResult result = runTool({}, tree.root());
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out, "");
  expectBytes(result.err,
              streamLines({"Warning: File does not exist: '.\\db\\Tables\\missing.sql'",
                           "1 of 2: db\\Tables\\dbo.A.Table.sql", "\tdb~Table~A", "\t\tdb~Table~B",
                           "2 of 2: db\\Tables\\dbo.B.Table.sql", "\tdb~Table~B", "\t\tdb~Table~B"}));
}

TEST(HostileLists, BinaryListsFailOnTheirFirstMalformedPath) {
  struct Case {
    const char* what;
    std::string content;
  };
  const Case cases[] = {
      {"PNG header", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10"s},
      // Saved as "Unicode": the mark's FF ends an empty first line and FE cannot begin a character.
      {"UTF-16LE list",
       "\xFF\xFE"
       "d\0b\0\\\0T\0\r\0\n\0"s},
      {"high bytes", "\xC0\xAF\xE0\x80\xAF\n"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FixtureTree tree;
    tree.write("filelist.txt", c.content);
    const RunResult result = runTool({}, tree.root());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    expectFailureReport(result.out, "", "text", "Invalid UTF-8 sequence (at index ", MessageMatch::kStart);
  }
}

TEST(HostileLists, ControlBytesAndNulsWithoutMalformedText) {
  // "\0\1\2" reaches the file system as the root itself, a directory already being read; the next
  // line names nothing.
  const FixtureTree tree;
  tree.write("filelist.txt", "\0\x01\x02\n\x03\x04\x7F\n"s);
  const RunResult result = runTool({}, tree.root());
  EXPECT_EQ(result.status, 0) << result.out;
  expectBytes(result.out, streamLines({"Warning: File list is already being read: '.\\"}));
  expectBytes(result.err, streamLines({"Warning: File does not exist: '.\\\x03\x04\x7F'"}));
}

TEST(HostileLists, NulBytesEndThePathForTheFileSystemOnly) {
  const FixtureTree tree;
  tree.write("db/Tables/dbo.T.Table.sql", "select 1 from t");
  tree.write("filelist.txt",
             "db\\Tables\\dbo.T.Table.sql\0.bak\n"        // found: the path is read up to the NUL
             "missing\0db\\Tables\\dbo.T.Table.sql\n"s);  // not found: "missing" is all the system sees
  const RunResult result = runTool({}, tree.root());
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out, "");
  expectBytes(result.err,
              streamLines({"Warning: File does not exist: '.\\missing\0db\\Tables\\dbo.T.Table.sql'"s,
                           "1 of 1: db\\Tables\\dbo.T.Table.sql\0.bak"s, "\tdb~Table~T", "\t\tdb~Table~T"}));
}

TEST(HostileLists, NulAfterADirectoryMakesItsListPathTheDirectory) {
  // "sub\0x" is the directory sub to the file system, and so is its list path sub\0x\filelist.txt.
  const FixtureTree tree;
  tree.makeDirectory("sub");
  tree.write("filelist.txt", "sub\0x\n"s);
  const RunResult result = runTool({}, tree.root());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  expectFailureReport(result.out, "", "file", ".\\sub\0x\\filelist.txt: "s, MessageMatch::kStart);
}

// ---- Trees ----

TEST(HostileTrees, DirectoryChainTwoHundredLevelsDeep) {
  const FixtureTree tree;
  std::string relative;  // with slashes, for the fixture
  std::string listed;    // with backslashes, as the tool writes it
  for (int level = 0; level < 200; ++level) {
    tree.write((relative.empty() ? "" : relative + "/") + "filelist.txt", "d\r\n");
    relative += relative.empty() ? "d" : "/d";
    listed += listed.empty() ? "d" : "\\d";
  }
  tree.write(relative + "/filelist.txt", "Tables\\dbo.Deep.Table.sql\r\n");
  tree.write(relative + "/Tables/dbo.Deep.Table.sql", "select * from deep");
  const RunResult result = runTool({}, tree.root());
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out, "");
  expectBytes(result.err, streamLines({"1 of 1: " + listed + "\\Tables\\dbo.Deep.Table.sql", "\td~Table~Deep",
                                       "\t\td~Table~Deep"}));
}

TEST(HostileTrees, ListedScriptThatIsADirectoryIsReadAsADirectory) {
  const FixtureTree tree;
  tree.write("db/Tables/dbo.Real.Table.sql", "select 1");
  tree.write("db/Tables/dbo.Dir.Table.sql/filelist.txt", "Views\\dbo.Inner.View.sql\n");
  tree.write("db/Tables/dbo.Dir.Table.sql/Views/dbo.Inner.View.sql", "select * from real");
  tree.makeDirectory("db/Tables/dbo.Empty.Table.sql");
  tree.write(
      "filelist.txt",
      "db\\Tables\\dbo.Dir.Table.sql\ndb\\Tables\\dbo.Empty.Table.sql\ndb\\Tables\\dbo.Real.Table.sql\n");
  const RunResult result = runTool({}, tree.root());
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(
      result.out,
      streamLines({"Warning: File list does not exist: '.\\db\\Tables\\dbo.Empty.Table.sql\\filelist.txt'"}));
  // The script inside the directory takes the directory's last word as its database.
  expectBytes(result.err, streamLines({"1 of 2: db\\Tables\\dbo.Dir.Table.sql\\Views\\dbo.Inner.View.sql",
                                       "\tsql~View~Inner", "\t\tdb~Table~Real",
                                       "2 of 2: db\\Tables\\dbo.Real.Table.sql"}));
}

TEST(HostileTrees, ScriptThatExistsWhenListedButNotWhenRead) {
  // The list reader asks the file system about the joined path, in which link\.. is the parent of the
  // link's target; the report reads the normalized path, in which link\.. is gone. The script is found
  // by the first and missing for the second, as a script removed during the run is.
  if (e2e::windowsTool()) GTEST_SKIP() << "Windows takes link\\.. away from a path before it meets the link";
  const FixtureTree tree;
  tree.write("elsewhere/db/Tables/dbo.T.Table.sql", "select 1");
  tree.makeDirectory("elsewhere/inner");
  std::filesystem::create_directory_symlink(tree.path("elsewhere/inner"), tree.path("link"));
  tree.write("filelist.txt", "link\\..\\db\\Tables\\dbo.T.Table.sql\n");
  const RunResult result = runTool({}, tree.root());
  EXPECT_EQ(result.status, 1);
  expectBytes(result.err, streamLines({"1 of 1: db\\Tables\\dbo.T.Table.sql"}));
  expectFailureReport(result.out, "", "file", "db\\Tables\\dbo.T.Table.sql: ", MessageMatch::kStart);
}

// ---- Scripts ----

bool runsUnderALauncher() {
  const char* runner = std::getenv("SQLXREF_RUNNER");
  return runner != nullptr && *runner != '\0';
}

TEST(HostileScripts, NamedPipeIsReadAsWhatItHoldsAtRest) {
  // A FIFO has no size and no writer: reading it must not wait for one.
  if (runsUnderALauncher()) GTEST_SKIP() << "named pipes are a POSIX matter";
  const FixtureTree tree;
  tree.makeDirectory("db/Tables");
  ASSERT_EQ(::mkfifo(tree.path("db/Tables/dbo.Pipe.Table.sql").c_str(), 0600), 0);
  tree.write("filelist.txt", "db\\Tables\\dbo.Pipe.Table.sql\n");
  const RunResult result = runTool({}, tree.root());
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out, "");
  expectBytes(result.err, streamLines({"1 of 1: db\\Tables\\dbo.Pipe.Table.sql"}));
}

TEST(HostileScripts, LargeScriptIsSearchedToItsEnd) {
  // Big enough to pass every buffer size on the way, small enough for the sanitizer runs; the 200 MB
  // case is bench/large_script.sh.
  const FixtureTree tree;
  std::string text = repeated("select Id, Name from dbo.Other where Id > 0 -- padding\r\n", 300000);
  text += "exec dbo.Target";
  tree.write("db/Procedures/dbo.Big.StoredProcedure.sql", text);
  tree.write("db/Tables/dbo.Target.Table.sql", "create table Target (Id int)");
  tree.write("filelist.txt",
             "db\\Procedures\\dbo.Big.StoredProcedure.sql\ndb\\Tables\\dbo.Target.Table.sql\n");
  const RunResult result = runTool({}, tree.root());
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out, "");
  expectBytes(result.err,
              streamLines({"1 of 2: db\\Procedures\\dbo.Big.StoredProcedure.sql", "\tdb~StoredProcedure~Big",
                           "\t\tdb~Table~Target", "2 of 2: db\\Tables\\dbo.Target.Table.sql",
                           "\tdb~Table~Target", "\t\tdb~Table~Target"}));
}

TEST(HostileScripts, BinaryScriptFailsOnlyWhereANameMeetsMalformedText) {
  const std::string header = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01\0\xFF\xD8\xFF\xE0 "s;
  const std::string bin = "1 of 2: db\\Tables\\dbo.Bin.Table.sql";
  struct Case {
    const char* what;
    std::string text;
    int status;
    std::vector<std::string> report;
    std::string failure;  // the text failure's message, when the run fails
  };
  const Case cases[] = {
      {"malformed bytes far from every name",
       header + " Orders \xC0\xAF",
       0,
       {bin, "\tdb~Table~Bin", "\t\tdb~Table~Orders", "2 of 2: db\\Tables\\dbo.Orders.Table.sql",
        "\tdb~Table~Orders", "\t\tdb~Table~Orders"},
       ""},
      {"a malformed byte right before a name",
       header + "\xE9Orders",
       1,
       {bin},
       "Invalid UTF-8 sequence (at index 1)"},
      {"UTF-16 mark with an odd payload",
       "\xFF\xFE"
       "O\0r\0d"s,
       1,
       {bin},
       "array cast misalignment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FixtureTree tree;
    tree.write("db/Tables/dbo.Bin.Table.sql", c.text);
    tree.write("db/Tables/dbo.Orders.Table.sql", "create table Orders (Id int)");
    tree.write("filelist.txt", "db\\Tables\\dbo.Bin.Table.sql\ndb\\Tables\\dbo.Orders.Table.sql\n");
    const RunResult result = runTool({}, tree.root());
    EXPECT_EQ(result.status, c.status);
    expectBytes(result.err, streamLines(c.report));
    if (c.failure.empty()) {
      EXPECT_EQ(result.out, "");
    } else {
      expectFailureReport(result.out, "", "text", c.failure);
    }
  }
}

TEST(HostileScripts, UnreadableListsAndScriptsFailWithTheirPath) {
  // Windows decides access by its own rules, not by these mode bits: tests/windows_test.cpp has the case.
  if (e2e::windowsTool()) GTEST_SKIP() << "POSIX permissions";
  struct Case {
    const char* what;
    const char* unreadable;  // below the tree, its permissions taken away
    std::vector<std::string> err;
    int status;
    std::string message;  // of the failure report; none when the run completes
  };
  const Case cases[] = {
      {"list", "filelist.txt", {}, 1, ".\\filelist.txt: Permission denied"},
      {"script",
       "db/Tables/dbo.T.Table.sql",
       {"1 of 1: db\\Tables\\dbo.T.Table.sql"},
       1,
       "db\\Tables\\dbo.T.Table.sql: Permission denied"},
      // What cannot be looked at does not exist, as far as the lists go.
      {"directory that cannot be searched",
       "db",
       {"Warning: File does not exist: '.\\db\\Tables\\dbo.T.Table.sql'"},
       0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FixtureTree tree;
    tree.write("db/Tables/dbo.T.Table.sql", "select 1");
    tree.write("filelist.txt", "db\\Tables\\dbo.T.Table.sql\n");
    // Open to the unprivileged user that the tool runs as, but for the one path taken away.
    std::filesystem::permissions(tree.root(),
                                 std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    ASSERT_EQ(::chmod(tree.path(c.unreadable).c_str(), 0), 0);
    const RunResult result = e2e::runToolUnprivileged({}, tree.root());
    EXPECT_EQ(result.status, c.status);
    expectBytes(result.err, streamLines(c.err));
    if (c.message.empty()) {
      EXPECT_EQ(result.out, "");
    } else {
      expectFailureReport(result.out, "", "file", c.message);
    }
  }
}

// ---- Streams ----

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerTakesClosedDescriptors = true;
#else
constexpr bool kSanitizerTakesClosedDescriptors = false;
#endif

TEST(HostileStreams, StreamThatRefusesWritesNeverEndsInSuccess) {
  const FixtureTree reportTree;  // writes its report to standard error
  reportTree.write("db/Tables/dbo.T.Table.sql", "select 1 from T");
  reportTree.write("filelist.txt", "db\\Tables\\dbo.T.Table.sql\n");
  const FixtureTree warningTree;  // writes the missing-list warning to standard output
  struct Case {
    const char* what;
    const FixtureTree& tree;
    std::vector<std::string> arguments;
    Stream out;
    Stream err;
    std::string message;           // of the failure report, where standard output still carries it
    std::string windowsMessage{};  // where the Windows runtime fails elsewhere (at the flush)
  };
  const Case cases[] = {
      {"report to a full standard error",
       reportTree,
       {},
       Stream::captured,
       Stream::full,
       " (No space left on device)"},
      {"report to a closed standard error",
       reportTree,
       {},
       Stream::captured,
       Stream::closed,
       " (Bad file descriptor)",
       "Could not flush file `' (Bad file descriptor)"},
      {"report with both streams closed", reportTree, {}, Stream::closed, Stream::closed, ""},
      {"warning to a full standard output", warningTree, {}, Stream::full, Stream::captured, ""},
      {"warning to a closed standard output", warningTree, {}, Stream::closed, Stream::captured, ""},
      {"usage to a full standard output", warningTree, {"--help"}, Stream::full, Stream::captured, ""},
      {"usage to a closed standard output", warningTree, {"--help"}, Stream::closed, Stream::captured, ""},
      {"report to a pipe whose reader has gone", reportTree, {}, Stream::captured, Stream::readerGone, ""},
      {"warning to a pipe whose reader has gone", warningTree, {}, Stream::readerGone, Stream::captured, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Wine hands closed descriptors to files of its own before the program starts.
    if (e2e::windowsTool() && c.out == Stream::closed && c.err == Stream::closed) continue;
    // So does AddressSanitizer's runtime, whose short-lived pipes (it probes memory through them) may
    // take a closed stream's descriptor: a write meant for that stream then lands in the pipe or meets
    // SIGPIPE. The plain build, where only the tool opens descriptors, runs these cases.
    if (kSanitizerTakesClosedDescriptors && (c.out == Stream::closed || c.err == Stream::closed)) continue;
    const RunResult result = runToolWith(c.arguments, c.tree.root(), c.out, c.err);
    if (c.out == Stream::readerGone || c.err == Stream::readerGone) {
      // Killed by SIGPIPE (status 141) unless the signal is ignored, when the write fails: status 1.
      EXPECT_TRUE(result.status == 1 || result.status == 128 + SIGPIPE) << result.status;
      continue;
    }
    EXPECT_EQ(result.status, 1);
    // Where standard output still works, it carries the report of the failed write.
    if (c.out == Stream::captured) {
      const bool windows = e2e::windowsTool() && !c.windowsMessage.empty();
      expectFailureReport(result.out, "", "output", windows ? c.windowsMessage : c.message);
    }
  }
}

// ---- Object names that are hostile patterns ----

// A script named so that its object name is the given text. A name that a file name cannot hold (too
// long, or with a slash) is put behind a NUL in the list line: the file system then sees only the
// carrier script, and the Name takes its parts from the rest.
struct HostileName {
  std::string listLine;
  std::string reportedPath;
  std::string key;
};

HostileName scriptNamed(const FixtureTree& tree, const std::string& objectName, const std::string& text) {
  // Windows file names hold none of \ / : * ? " < > |.
  const char* forbidden = e2e::windowsTool() ? "\\/:*?\"<>|" : "/";
  if (objectName.size() + 14 <= 255 && objectName.find_first_of(forbidden) == std::string::npos) {
    const std::string file = "dbo." + objectName + ".Table.sql";
    tree.write("db/Tables/" + file, text);
    return {"db\\Tables\\" + file, "db\\Tables\\" + file, "db~Table~" + objectName};
  }
  tree.write("db/Tables/dbo.Carrier.Table.sql", text);
  const std::string path = "db\\Tables\\dbo.Carrier.Table.sql\0\\x\\y\\dbo."s + objectName + ".Table.sql";
  return {path, path, "x~Table~" + objectName};
}

TEST(HostilePatterns, ExponentialForABacktrackerEndsWithTheMatches) {
  const FixtureTree tree;
  const HostileName hostile = scriptNamed(tree, "(a*)*b", repeated("a", 5000) + " c");
  tree.write("db/Tables/dbo.Q.Table.sql", "aaab");
  tree.write("filelist.txt", hostile.listLine + "\ndb\\Tables\\dbo.Q.Table.sql\n");
  const RunResult result = runTool({}, tree.root());
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out, "");
  expectBytes(result.err,
              streamLines({"1 of 2: " + hostile.reportedPath, "2 of 2: db\\Tables\\dbo.Q.Table.sql",
                           "\tdb~Table~Q", "\t\t" + hostile.key}));
}

// Each name either matches or fails to compile, and which is fixed: the engine's limits are part of its
// rules (repetition counts up to 1000, a program of at most 50,000 instructions, bounded group depth).
TEST(HostilePatterns, HugeOrDeepPatternsMatchOrFailToCompileCleanly) {
  const std::string deepGroups = repeated("(", 10000) + "a" + repeated(")", 10000);
  const std::string deepPlainGroups = repeated("(?:", 10000) + "a" + repeated(")", 10000);
  struct Case {
    std::string name;
    std::string failure;  // the first line of the pattern failure; none when the name compiles
    bool matches;         // in the text "a", when it compiles
  };
  const Case cases[] = {
      {"a{1000}{1000}", "Nested quantifiers", false},
      {"(a{1000}){1000}", "Pattern too large: its program would exceed 50000 instructions", false},
      {"a{1000000}", "Quantifier in {,} bigger than 1000", false},
      {deepGroups, "Groups nested too deeply", false},
      {deepPlainGroups, "Groups nested too deeply", false},
      {repeated("a|", 10000) + "a", "", true},
      {repeated("(", 10000) + "a", "Groups nested too deeply", false},
      {repeated("(", 10000) + "a" + repeated(")", 10001), "Groups nested too deeply", false},
      {"Total(", "no matching ')'", false},
      {"Total)", "Unmatched ')'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 40));
    const FixtureTree tree;
    const HostileName hostile = scriptNamed(tree, c.name, "a");
    tree.write("filelist.txt", hostile.listLine + "\n");
    const RunResult result = runTool({}, tree.root());
    const std::string progress = "1 of 1: " + hostile.reportedPath;
    if (c.failure.empty()) {
      EXPECT_EQ(result.status, 0) << result.out.substr(0, 300);
      expectBytes(result.err, c.matches ? streamLines({progress, "\t" + hostile.key, "\t\t" + hostile.key})
                                        : streamLines({progress}));
      EXPECT_EQ(result.out, "");
      continue;
    }
    EXPECT_EQ(result.status, 1);
    expectBytes(result.err, streamLines({progress}));
    // The failure's second line shows where in the reference pattern \bNAME\b it was found.
    expectFailureReport(result.out, "", "pattern", c.failure, MessageMatch::kFirstLine);
    EXPECT_NE(result.out.find("\nPattern with error: `\\b"), std::string::npos) << result.out.substr(0, 300);
  }
}

TEST(HostilePatterns, TheLocationLineShowsWhereThePatternFailed) {
  struct Case {
    std::string name;
    std::string message;
  };
  const Case cases[] = {
      {"Total(", "no matching ')'\nPattern with error: `\\bTotal(\\b` <--HERE-- ``"},
      {"Total)", "Unmatched ')'\nPattern with error: `\\bTotal)` <--HERE-- `\\b`"},
      {"a{1000000}",
       "Quantifier in {,} bigger than 1000\nPattern with error: `\\ba{1000000}` <--HERE-- `\\b`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FixtureTree tree;
    const HostileName hostile = scriptNamed(tree, c.name, "a");
    tree.write("filelist.txt", hostile.listLine + "\n");
    const RunResult result = runTool({}, tree.root());
    EXPECT_EQ(result.status, 1);
    expectBytes(result.err, streamLines({"1 of 1: " + hostile.reportedPath}));
    expectFailureReport(result.out, "", "pattern", c.message);
  }
}

}  // namespace
