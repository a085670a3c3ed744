// sqlxdeps' command line: help and version on standard output with status 0, every fault of use a
// one-line message on standard error with status 2 and nothing on standard output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

// Runs the real tool with arguments alone, without a fixture tree, and checks the status and both
// output streams. Help and version texts are matched only by their start or by parts, so their
// wording can grow, while messages about wrong use are compared whole. A new command therefore
// changes the three messages that list the commands.
TEST(DepsCommandLine, HelpAndVersionGoToStandardOutput) {
  struct Case {
    std::vector<std::string> arguments;
    std::string starts;
  };
  const Case cases[] = {
      {{"--help"}, "Dependencies between the objects"},
      {{"--version"}, "sqlxdeps "},
      {{"edges", "--help"}, "one record per pair of objects"},
  };
  for (const Case& c : cases) {
    const e2e::RunResult result = e2e::runTool(c.arguments);
    EXPECT_EQ(result.status, 0) << c.arguments.front();
    // Only the start is compared, so a new version number or a longer help text does not break the
    // test.
    EXPECT_TRUE(result.out.starts_with(c.starts)) << result.out;
    EXPECT_EQ(result.err, "");
  }
}

TEST(DepsCommandLine, CommandHelpNamesTheCommandAndItsOptions) {
  const e2e::RunResult result = e2e::runTool({"impact", "--help"});
  EXPECT_NE(result.out.find("Usage: sqlxdeps impact [OPTIONS] names..."), std::string::npos) << result.out;
  // Looks for each option anywhere in the help, so their order and descriptions are free.
  for (const char* option : {"--root", "--list", "--format", "--output", "--jobs", "--context", "--depth"})
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
}

TEST(DepsCommandLine, FaultsOfUseEndWithStatusTwoAndOneLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // The third case has a known option and a known command in the wrong order: the place alone is
  // the fault.
  const Case cases[] = {
      {{},
       "sqlxdeps: usage failure: a command is required: objects, refs, edges, impact, needs, order, cycles, "
       "check-order, unused, html, diff"},
      {{"edgse"},
       "sqlxdeps: usage failure: unknown command 'edgse'; the commands are objects, refs, edges, "
       "impact, needs, order, cycles, check-order, unused, html, diff"},
      {{"--root=x", "edges"},
       "sqlxdeps: usage failure: the command comes first (sqlxdeps COMMAND [OPTIONS]): "
       "objects, refs, edges, impact, needs, order, cycles, check-order, unused, html, diff"},
      {{"edges", "--jobs", "0"},
       "sqlxdeps: usage failure: --jobs: '0' is not a whole number from 1 to 999999999"},
      {{"objects", "--format=dot"}, "sqlxdeps: usage failure: --format: dot not in {text,jsonl,json,csv}"},
      {{"impact"}, "sqlxdeps: usage failure: names is required"},
      {{"edges", "--bogus"}, "sqlxdeps: usage failure: The following argument was not expected: --bogus"},
  };
  for (const Case& c : cases) {
    const e2e::RunResult result = e2e::runTool(c.arguments);
    EXPECT_EQ(result.status, 2);
    // Compares the whole stream, so a second line, such as a usage text after the message, would
    // fail.
    EXPECT_EQ(result.err, e2e::streamLines({c.message}));
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
