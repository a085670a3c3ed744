// Texts crossing the Windows API: UTF-8 <-> UTF-16, and the system's message for an error code.
// Private to the Windows platform layer.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform::windows {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::wstring_view text);

// The system's message for an error code, in the default language, as UTF-8 and without the line break
// that ends it; empty when the system has no text for the code.
std::string systemText(DWORD error);

}  // namespace platform::windows
