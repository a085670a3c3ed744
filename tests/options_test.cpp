// The command line through the real executable: usage, option failures and the failure report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/testing/failure_report.h"
#include "harness.h"

namespace {

using e2e::runTool;
using e2e::streamLines;

// Built on each call because the first line starts with the base name that programBaseName
// returns. The tests compare the text exactly, including the column spacing.
std::string usage() {
  return streamLines({e2e::programBaseName() + " usage options:", "    --help         shows this usage.",
                      "    --d=rootdir    start to work in rootdir. Default is '.'.",
                      "    --l=filelist   name of listing file. Default is 'filelist.txt'."});
}

// The empty second argument is the output expected ahead of the report, so this helper fits only
// runs that fail before they write a warning or a progress line.
void expectFailure(const e2e::RunResult& result, const std::string& kind, const std::string& message) {
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  cli::expectFailureReport(result.out, "", kind, message);
}

TEST(Usage, HelpWritesFourLinesAndNothingElse) {
  const e2e::FixtureTree tree;  // an empty directory: no list is read on this path
  // Letter case does not matter, and the value after = is not read as a switch: --help=false still
  // shows the usage. Other arguments before or after do not prevent it either.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"},
                                                    {"--HELP"},
                                                    {"--Help"},
                                                    {"--help=false"},
                                                    {"-help=0"},
                                                    {"plain", "--help", "-d", "x"},
                                                    {"-l", "x", "--help"}}) {
    const e2e::RunResult result = runTool(arguments, tree.root());
    EXPECT_EQ(result.out, usage()) << ::testing::PrintToString(arguments);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST(Usage, OptionFailuresEndWithStatusOneAndTheReport) {
  const e2e::FixtureTree tree;
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // The first offending argument decides the message, so --x=1 is named and --y=2 is not. An
  // option is not taken as the value of the one before it: -d --help lacks a value instead of
  // showing the usage. An empty value counts as missing, and the message repeats the argument as
  // typed, with its = sign.
  const Case cases[] = {
      {{"-help"}, "Unrecognized option -help"},
      {{"-h"}, "Unrecognized option -h"},
      {{"--help", "--help"}, "Unrecognized option --help"},
      {{"-da=b"}, "Unrecognized option -da=b"},
      {{"-"}, "Unrecognized option -"},
      {{"--x=1", "--y=2"}, "Unrecognized option --x=1"},
      {{"-d"}, "Missing value for argument -d."},
      {{"--d="}, "Missing value for argument --d=."},
      {{"-d", "--help"}, "Missing value for argument -d."},
      {{"-l", "-d", "x"}, "Missing value for argument -l."},
      {{"-d", "--", "--help"}, "Unrecognized option --help"},
  };
  for (const Case& c : cases) {
    // The checks sit in a shared helper, so a failure there would not tell which arguments caused
    // it.
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    expectFailure(runTool(c.arguments, tree.root()), "usage", c.message);
  }
}

TEST(FailureReport, ARootThatIsNotUtf8FailsBeforeAnythingIsRead) {
  if (e2e::windowsTool()) GTEST_SKIP() << "a Windows command line is UTF-16 and cannot carry the byte";
  const e2e::FixtureTree tree;
  // The byte FF cannot occur in UTF-8, so one byte is enough. The index expected for this first
  // byte is 1, not 0.
  expectFailure(runTool({"-d", "\xFF"}, tree.root()), "text", "Invalid UTF-8 sequence (at index 1)");
}

TEST(FailureReport, ComesAfterTheWarningsWrittenBeforeIt) {
  // Standard output is a pipe here, so the warning waits in the stream's buffer when the run fails.
  const e2e::FixtureTree tree;
  tree.write("filelist.txt", "Db\n");
  // NoList has no list of its own and causes the warning; the open parenthesis in the second entry
  // then breaks the pattern built from the object name.
  tree.write("Db/filelist.txt", "NoList\nTables\\dbo.Total(.Table.sql\n");
  tree.makeDirectory("Db/NoList");
  tree.write("Db/Tables/dbo.Total(.Table.sql", "select 1");
  const e2e::RunResult result = runTool({}, tree.root());
  EXPECT_EQ(result.status, 1);
  // The progress line is already out when the pattern fails, which is why expectFailure, with its
  // empty standard error, does not fit here.
  EXPECT_EQ(result.err, streamLines({"1 of 1: Db\\Tables\\dbo.Total(.Table.sql"}));
  cli::expectFailureReport(result.out,
                           streamLines({"Warning: File list does not exist: '.\\Db\\NoList\\filelist.txt'"}),
                           "pattern", "no matching ')'\nPattern with error: `\\bTotal(\\b` <--HERE-- ``");
}

}  // namespace
