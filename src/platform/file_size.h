// The size of a file, asked before it is read so that reads can wait for room in memory.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The file's size in bytes, or 0 when it cannot be told (reading it then raises what is wrong). Never
// raises.
std::uint64_t fileSize(std::string_view path);

}  // namespace platform
