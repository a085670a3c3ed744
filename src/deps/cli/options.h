// sqlxdeps' command line: one command and its options, in the conventions of grep and its kin (long
// options with --name=value or --name value, --help, COMMAND --help, --version).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deps {

enum class Command { objects, refs, edges, impact, needs, order, cycles, checkOrder, unused, html, diff };

// The command's name as the user writes it.
std::string_view commandName(Command command);

struct Options {
  Command command = Command::objects;
  std::string root = ".";
  std::string list = "filelist.txt";
  std::string format = "text";
  std::optional<std::string> output;     // a file; standard output when absent
  std::size_t jobs = 0;                  // 0: every core the process may use
  std::vector<std::string> contexts;     // code, dynamic, string, comment; empty: the command's default
  std::vector<std::string> names;        // the objects impact and needs start from
  std::optional<std::size_t> depth;      // impact and needs stop at this distance
  std::vector<std::string> failOn;       // findings that make the run exit 1
  std::optional<std::string> rootsFile;  // unused: entry points left out
  std::string baseRoot;                  // diff: the tree before the change
  std::optional<std::string> headRoot;   // diff: the tree after it; root when absent
};

// A parsed command line, or the text that --help or --version asked for (the run then writes it and
// ends with status 0).
struct ParsedCommandLine {
  std::optional<Options> options;
  std::string shownText;
};

// Parses the argument vector (program name first). Raises UsageError with a one-line message naming
// the argument at fault.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments, std::string_view version);

}  // namespace deps
