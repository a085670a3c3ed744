// The command line through the real executable: usage, option failures and the failure report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using e2e::runTool;
using e2e::streamLines;

std::string usage() {
  return streamLines({e2e::programBaseName() + " usage options:", "    --help         shows this usage.",
                      "    --d=rootdir    start to work in rootdir. Default is '.'.",
                      "    --l=filelist   name of listing file. Default is 'filelist.txt'."});
}

// The failure report names the kind and the source place, then the message; the place is not pinned.
void expectFailure(const e2e::RunResult& result, const std::string& kind, const std::string& message) {
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  const std::string head = "sqlxref: " + kind + " failure at ";
  const std::string tail = ": " + message + "\n";
  EXPECT_EQ(result.out.rfind(head, 0), 0u) << result.out;
  ASSERT_GE(result.out.size(), head.size() + tail.size()) << result.out;
  EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail) << result.out;
  EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "one line: " << result.out;
}

TEST(Usage, HelpWritesFourLinesAndNothingElse) {
  const e2e::FixtureTree tree;  // an empty directory: no list is read on this path
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"--HELP"}, {"--Help"}, {"--help=false"}, {"-help=0"},
        {"plain", "--help", "-d", "x"}, {"-l", "x", "--help"}}) {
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
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    expectFailure(runTool(c.arguments, tree.root()), "usage", c.message);
  }
}

}  // namespace
