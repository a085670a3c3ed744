// Script files as text: UTF-16LE after the mark FF FE, converted to UTF-8; anything else byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace report {

// Reads the script whole and converts it as above (text::utf16leToUtf8). Raises the FileError of
// readWholeFile and the MalformedTextError of the conversion.
std::string loadScriptText(std::string_view path);

}  // namespace report
