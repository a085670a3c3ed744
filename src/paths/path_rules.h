// Windows path rules as pure functions over bytes. Both / and \ separate components where a path is
// read; \ is written where a separator is added. Nothing here consults the file system or fails.
#pragma once

#include <string>
#include <string_view>

namespace paths {

// True for / and \.
bool isPathSeparator(char byte);

// At least three bytes, the first two separators and the third not (\\server\share, //server/x).
bool isUncPath(std::string_view path);

// At least three bytes, the second a colon and the third a separator (C:\x, 1:/x).
bool hasDriveRoot(std::string_view path);

// Begins with a separator, or has a drive root.
bool isRootedPath(std::string_view path);

// The root of a rooted path (\\server\share, \, C:\); empty for a relative one.
std::string_view rootElement(std::string_view path);

// second alone when it is rooted or first is empty; otherwise first, a \ unless first ends in a
// separator, and second.
std::string joinPath(std::string_view first, std::string_view second);

// The canonical lexical form: separators as \, runs collapsed, . dropped, .. resolved where it can be.
std::string normalizePath(std::string_view path);

// The last component, after any drive or UNC root; possibly empty.
std::string baseName(std::string_view path);

}  // namespace paths
