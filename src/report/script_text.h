// Script files as text: UTF-16LE after the mark FF FE, converted to UTF-8; anything else byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace report {

// UTF-16LE code units (low byte first) as UTF-8; a surrogate without its partner becomes U+FFFD.
// Raises MalformedTextError "array cast misalignment" for an odd number of bytes.
std::string utf16leToUtf8(std::string_view units);

// Reads the script whole and converts it as above. Raises the FileError of readWholeFile.
std::string loadScriptText(std::string_view path);

}  // namespace report
