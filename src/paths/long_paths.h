// The form in which a path reaches the Windows file calls. Windows refuses a path of MAX_PATH (260)
// UTF-16 units or more unless it comes in the long form (\\?\C:\x, \\?\UNC\server\share\x), which the
// system takes as it stands: no relative path, no . or .., no /, no trailing dots or blanks dropped. So
// the long form is made from the absolute path the system itself would have made. Pure functions over
// UTF-8 texts; the current directories come from the caller.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace paths {

// Paths of this many UTF-16 units or more (the terminating NUL takes the last of MAX_PATH) go long.
inline constexpr std::size_t kMaxPath = 260;

// The long form holds fewer UTF-16 units than this (the system counts its paths in 16 bits of bytes).
inline constexpr std::size_t kMaxLongPath = 32767;

// The directory a relative path is resolved against: the process's current directory for an empty
// drive, and the current directory of that drive for a drive ("C:") named by a drive-relative path (C:x).
using CurrentDirectory = std::function<std::string(std::string_view drive)>;

// The number of UTF-16 units of a valid UTF-8 text.
std::size_t utf16Length(std::string_view text);

// The absolute path Windows makes of path: relative and drive-relative paths resolved against their
// current directory, a rooted \x on the current directory's drive or share; separators as \, runs
// collapsed, . and .. resolved (never above the root); one dot dropped at the end of an inner segment
// (not of one made of dots only), and every dot and blank at the end of the last one unless a separator
// follows it. A trailing separator stays.
std::string systemFullPath(std::string_view path, const CurrentDirectory& currentDirectory);

// path itself when it and its systemFullPath are shorter than kMaxPath, when it is already in the long
// form or the device form (\\?\x, \\.\x), when it has no drive or share to anchor it, or when even the
// long form would reach kMaxLongPath (the system then refuses it as too long, as it always has);
// otherwise its systemFullPath behind \\?\ (C:\x) or \\?\UNC\ (\\server\share\x, doubled separators in
// the root collapsed).
std::string longFormPath(std::string_view path, const CurrentDirectory& currentDirectory);

}  // namespace paths
