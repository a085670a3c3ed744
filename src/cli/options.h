// The command line: the help switch and the text options d (root directory) and l (list file name).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Sets help, rootDirectory and listName from the arguments, removing every element it consumes.
// Raises UsageError "Invalid arguments string passed: program name missing",
// "Unrecognized option ELEMENT" or "Missing value for argument ELEMENT.".
void parseOptions(std::vector<std::string>& arguments, bool& help, std::string& rootDirectory,
                  std::string& listName);

// The four lines of the usage text, headed by the base name of the program's name.
std::vector<std::string> usageText(std::string_view programName);

}  // namespace cli
