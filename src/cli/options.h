// The command line: the help switch and the text options d (root directory) and l (list file name).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// What the command line asks for, each option preset with its default.
struct Options {
  std::string programName;  // the argument vector's first element
  bool help = false;
  std::string rootDirectory = ".";
  std::string listName = "filelist.txt";
};

// The options of the argument vector, from which it removes every element it consumes. Raises UsageError
// "Invalid arguments string passed: program name missing", "Unrecognized option ELEMENT" or
// "Missing value for argument ELEMENT.".
Options parseOptions(std::vector<std::string>& arguments);

// The four lines of the usage text, headed by the base name of the program's name.
std::vector<std::string> usageText(std::string_view programName);

}  // namespace cli
