// The argument vector as UTF-8 texts, the program's name first.
#pragma once

#include <string>
#include <vector>

namespace platform {

// On POSIX the bytes of argv as they come; on Windows the process's UTF-16 command line, split and
// converted to UTF-8 (argc and argv are then not used).
std::vector<std::string> argumentVector(int argc, char** argv);

}  // namespace platform
