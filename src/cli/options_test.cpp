/*
 * Checks parseOptions and usageText against tables of command lines and what each must give. A
 * helper puts the program name in front, so rows hold just what follows it, and returns the
 * results with the elements parsing left behind. The empty vector goes to parseOptions directly,
 * because the helper cannot produce one.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure.h"

namespace cli {
namespace {

struct Parsed {
  bool help;
  std::string root;
  std::string list;
  std::vector<std::string> left;
};

// Takes its vector by value because parseOptions erases from the one it is given; the caller's row
// stays whole for failure messages. Starting left at begin() + 1 relies on the program name still
// being first after parsing.
Parsed parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "sqlxref");
  const Options options = parseOptions(arguments);
  Parsed parsed{options.help, options.rootDirectory, options.listName, {}};
  EXPECT_EQ(options.programName, "sqlxref");
  parsed.left.assign(arguments.begin() + 1, arguments.end());
  return parsed;
}

TEST(ParseOptions, AcceptedForms) {
  struct Case {
    std::vector<std::string> arguments;
    bool help;
    std::string root;
    std::string list;
  };
  // The rows pin where a value comes from: -d=a=b splits at the first equals sign and gives a=b,
  // -dl takes the rest of the element and gives l, and -d= followed by x moves on to the next
  // element. With -d x -d y the later value stands. --help=false still switches help on.
  const Case cases[] = {
      {{}, false, ".", "filelist.txt"},
      {{"--help"}, true, ".", "filelist.txt"},
      {{"--HELP"}, true, ".", "filelist.txt"},
      {{"--Help"}, true, ".", "filelist.txt"},
      {{"--help=false"}, true, ".", "filelist.txt"},
      {{"-help=0"}, true, ".", "filelist.txt"},
      {{"-D", "x"}, false, "x", "filelist.txt"},
      {{"-d", "x", "-d", "y"}, false, "y", "filelist.txt"},
      {{"-dl"}, false, "l", "filelist.txt"},
      {{"-dscripts\\db"}, false, "scripts\\db", "filelist.txt"},
      {{"-d=scripts\\db"}, false, "scripts\\db", "filelist.txt"},
      {{"--d=scripts\\db"}, false, "scripts\\db", "filelist.txt"},
      {{"--d", "scripts\\db"}, false, "scripts\\db", "filelist.txt"},
      {{"-d", "scripts\\db"}, false, "scripts\\db", "filelist.txt"},
      {{"-d=a=b"}, false, "a=b", "filelist.txt"},
      {{"--d=", "x"}, false, "x", "filelist.txt"},
      {{"-d=", "x"}, false, "x", "filelist.txt"},
      {{"-d", "-l"}, false, "-l", "filelist.txt"},
      {{"-d", "--"}, false, "--", "filelist.txt"},
      {{"--L=x"}, false, ".", "x"},
      {{"-l", "list.txt", "--d", "r"}, false, "r", "list.txt"},
      {{"foo", "/?", "C:\\a"}, false, ".", "filelist.txt"},
      {{"--", "--help"}, false, ".", "filelist.txt"},
      {{"--", "-x"}, false, ".", "filelist.txt"},
      {{""}, false, ".", "filelist.txt"},
  };
  for (const Case& c : cases) {
    const Parsed parsed = parse(c.arguments);
    // Rows share the same source lines, so the printed arguments tell which one failed.
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(parsed.help, c.help) << shown;
    EXPECT_EQ(parsed.root, c.root) << shown;
    EXPECT_EQ(parsed.list, c.list) << shown;
  }
}

TEST(ParseOptions, RemovesWhatItConsumesAndKeepsTheRest) {
  EXPECT_EQ(parse({"a", "--d", "r", "b", "--help", "-l=x", "c"}).left,
            (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(parse({"--", "--help", "-d", "x"}).left, (std::vector<std::string>{"--", "--help", "-d", "x"}));
}

TEST(ParseOptions, Failures) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // Some messages depend on the order in which options are taken. For -d --help the switch goes
  // first, so -d has nothing after it; for -l -d x the pair -d x goes first, so -l lacks the
  // value. For -d -- --help the -- first shields --help, then becomes the value of -d, which
  // leaves --help unrecognized.
  const Case cases[] = {
      {{"-help"}, "Unrecognized option -help"},
      {{"-h"}, "Unrecognized option -h"},
      {{"--h"}, "Unrecognized option --h"},
      {{"-?"}, "Unrecognized option -?"},
      {{"--help", "--help"}, "Unrecognized option --help"},
      {{"-da=b"}, "Unrecognized option -da=b"},
      {{"-"}, "Unrecognized option -"},
      {{"--x=1", "--y=2"}, "Unrecognized option --x=1"},
      {{"-\xC3\xA9"}, "Unrecognized option -\xC3\xA9"},
      {{"--d="}, "Missing value for argument --d=."},
      {{"-d"}, "Missing value for argument -d."},
      {{"-d", "--help"}, "Missing value for argument -d."},
      {{"-l", "-d", "x"}, "Missing value for argument -l."},
      {{"-d", "--", "--help"}, "Unrecognized option --help"},
  };
  for (const Case& c : cases) {
    try {
      parse(c.arguments);
      // Records the failure without throwing by default, so the remaining rows still run.
      ADD_FAILURE() << "no failure for " << ::testing::PrintToString(c.arguments);
    } catch (const sqlxref::UsageError& failure) {
      EXPECT_EQ(failure.message(), c.message) << ::testing::PrintToString(c.arguments);
    }
  }
}

TEST(ParseOptions, EmptyVectorLacksTheProgramName) {
  std::vector<std::string> arguments;
  try {
    parseOptions(arguments);
    ADD_FAILURE() << "no failure";
  } catch (const sqlxref::UsageError& failure) {
    EXPECT_EQ(failure.message(), "Invalid arguments string passed: program name missing");
  }
}

TEST(UsageText, FourLinesHeadedByTheBaseName) {
  const std::vector<std::string> expected = {
      "tool.exe usage options:",
      "    --help         shows this usage.",
      "    --d=rootdir    start to work in rootdir. Default is '.'.",
      "    --l=filelist   name of listing file. Default is 'filelist.txt'.",
  };
  EXPECT_EQ(usageText("C:\\Tools\\tool.exe"), expected);
  // A bare drive has an empty base name, so the heading begins with the space that follows the
  // name.
  EXPECT_EQ(usageText("C:").front(), " usage options:");
}

}  // namespace
}  // namespace cli
