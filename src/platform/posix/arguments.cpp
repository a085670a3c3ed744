/*
 * Copies each argv entry into an owned string, in order, without checking or converting its bytes.
 */
#include "platform/arguments.h"

namespace platform {

std::vector<std::string> argumentVector(int argc, char** argv) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace platform
