// UTF-16LE as script files carry it, turned into the UTF-8 that every other module reads.
#pragma once

#include <string>
#include <string_view>

namespace text {

// UTF-16LE code units (low byte first) as UTF-8; a surrogate without its partner becomes U+FFFD.
// Raises MalformedTextError "array cast misalignment" for an odd number of bytes.
std::string utf16leToUtf8(std::string_view units);

}  // namespace text
