// README.md's examples against the tools that write them, so that the README cannot fall behind them.
//
// An example is a line of README.md that ends in "(`build/release/TOOL ARGS`):", then an empty line,
// then a fenced block (a "```" line, the example's lines, a "```" line). ARGS are split at blanks (no
// quoting) and the tool is run with them from the source tree. For sqlxdeps the block is the run's standard
// output, byte for byte, and the run ends with status 0. For sqlxref the block is its report (standard
// error) shortened: the lines before a "..." line are the report's first lines, those after it its last.
// The Windows build writes the same paths (as the lists give them) and, for sqlxdeps, the same bytes,
// so the run under Wine checks the README as it stands; only sqlxref's line ends differ there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace {

struct Example {
  std::string tool;  // sqlxdeps or sqlxref
  std::vector<std::string> arguments;
  std::vector<std::string> lines;  // the fenced block, without its fences
  std::size_t lineNumber = 0;      // of the line that names the command, 1-based
};

// The checkout holding this file: README.md and examples/ are read from there.
std::string sourceTree() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
}

std::vector<std::string> readmeLines() {
  std::ifstream file(std::filesystem::path(sourceTree()) / "README.md", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> split;
  std::istringstream stream{std::string(text)};
  for (std::string word; stream >> word;) split.push_back(word);
  return split;
}

// The command an example line names, as words: empty when the line names none.
std::vector<std::string> commandOf(std::string_view line) {
  constexpr std::string_view opening = "(`build/release/";
  constexpr std::string_view closing = "`):";
  if (!line.ends_with(closing)) return {};
  const std::size_t start = line.rfind(opening);
  if (start == std::string_view::npos) return {};
  const std::size_t from = start + opening.size();
  return words(line.substr(from, line.size() - closing.size() - from));
}

std::vector<Example> examples() {
  const std::vector<std::string> lines = readmeLines();
  std::vector<Example> found;
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    std::vector<std::string> command = commandOf(lines[i]);
    if (command.empty() || !lines[i + 1].empty() || lines[i + 2] != "```") continue;
    Example example{command.front(), {command.begin() + 1, command.end()}, {}, i + 1};
    std::size_t j = i + 3;
    for (; j < lines.size() && lines[j] != "```"; ++j) example.lines.push_back(lines[j]);
    found.push_back(example);
    i = j;
  }
  return found;
}

std::vector<Example> examplesOf(std::string_view tool) {
  std::vector<Example> chosen;
  for (const Example& example : examples()) {
    if (example.tool == tool) chosen.push_back(example);
  }
  return chosen;
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream stream{std::string(text)};
  for (std::string line; std::getline(stream, line);) {
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// sqlxref is built beside sqlxdeps; the harness runs whatever SQLXDEPS_EXE names, so it is pointed at
// sqlxref for the run and back again.
e2e::RunResult runSqlxref(const std::vector<std::string>& arguments) {
  const char* named = std::getenv("SQLXDEPS_EXE");
  if (named == nullptr) throw std::runtime_error("SQLXDEPS_EXE is not set");
  const std::string sqlxdeps = named;
  const std::filesystem::path path(sqlxdeps);
  const std::string sqlxref = (path.parent_path() / ("sqlxref" + path.extension().string())).string();
  ::setenv("SQLXDEPS_EXE", sqlxref.c_str(), 1);
  const e2e::RunResult result = e2e::runTool(arguments, sourceTree());
  ::setenv("SQLXDEPS_EXE", sqlxdeps.c_str(), 1);
  return result;
}

TEST(Readme, EverySqlxdepsExampleIsWhatTheCommandWrites) {
  const std::vector<Example> shown = examplesOf("sqlxdeps");
  ASSERT_FALSE(shown.empty()) << "README.md shows no sqlxdeps example in the form this test reads";
  for (const Example& example : shown) {
    const e2e::RunResult result = e2e::runTool(example.arguments, sourceTree());
    EXPECT_EQ(result.out, joinedLines(example.lines)) << "README.md line " << example.lineNumber;
    EXPECT_EQ(result.status, 0) << "README.md line " << example.lineNumber << ": " << result.err;
  }
}

TEST(Readme, SqlxrefsExampleShowsTheFirstAndLastLinesOfItsReport) {
  const std::vector<Example> shown = examplesOf("sqlxref");
  ASSERT_FALSE(shown.empty()) << "README.md shows no sqlxref example in the form this test reads";
  for (const Example& example : shown) {
    const e2e::RunResult result = runSqlxref(example.arguments);
    ASSERT_EQ(result.status, 0) << result.out;
    const std::vector<std::string> report = splitLines(result.err);
    const auto gap = std::find(example.lines.begin(), example.lines.end(), "...");
    if (gap == example.lines.end()) {
      EXPECT_EQ(report, example.lines) << "README.md line " << example.lineNumber;
      continue;
    }
    const std::vector<std::string> head(example.lines.begin(), gap);
    const std::vector<std::string> tail(gap + 1, example.lines.end());
    ASSERT_LE(head.size() + tail.size(), report.size()) << "README.md line " << example.lineNumber;
    EXPECT_EQ(
        std::vector<std::string>(report.begin(), report.begin() + static_cast<std::ptrdiff_t>(head.size())),
        head)
        << "README.md line " << example.lineNumber;
    EXPECT_EQ(std::vector<std::string>(report.end() - static_cast<std::ptrdiff_t>(tail.size()), report.end()),
              tail)
        << "README.md line " << example.lineNumber;
  }
}

}  // namespace
