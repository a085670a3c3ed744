#include "paths/long_paths.h"

#include <algorithm>
#include <vector>

#include "paths/path_rules.h"

namespace paths {
namespace {

constexpr std::string_view kLongPrefix = "\\\\?\\";
constexpr std::string_view kLongUncPrefix = "\\\\?\\UNC\\";

// \\?\x, \\.\x and their spellings with slashes: the long form itself, or the device namespace, which
// the system resolves by its own rules and does not hold to MAX_PATH.
bool isDevicePath(std::string_view path) {
  return path.size() >= 4 && isPathSeparator(path[0]) && isPathSeparator(path[1]) &&
         (path[2] == '.' || path[2] == '?') && isPathSeparator(path[3]);
}

// A current directory may itself be given in the long form; joining it with a relative path needs the
// ordinary one, which the normalization below understands.
std::string ordinaryForm(std::string_view directory) {
  if (directory.starts_with(kLongUncPrefix))
    return "\\\\" + std::string(directory.substr(kLongUncPrefix.size()));
  if (directory.starts_with(kLongPrefix)) return std::string(directory.substr(kLongPrefix.size()));
  return std::string(directory);
}

// The path with a drive or a share in front, not yet normalized.
std::string anchored(std::string_view path, const CurrentDirectory& currentDirectory) {
  if (isUncPath(path) || hasDriveRoot(path)) return std::string(path);
  if (!path.empty() && isPathSeparator(path[0])) {
    // Rooted on the current directory's drive (C:) or share (\\server\share).
    const std::string directory = ordinaryForm(currentDirectory(""));
    std::string_view root = rootElement(directory);
    while (!root.empty() && isPathSeparator(root.back())) root.remove_suffix(1);
    return std::string(root) + std::string(path);
  }
  if (path.size() >= 2 && path[1] == ':') {
    return joinPath(ordinaryForm(currentDirectory(path.substr(0, 2))), path.substr(2));
  }
  return joinPath(ordinaryForm(currentDirectory("")), path);
}

// What Windows drops at the end of a segment: one dot of an inner segment, every dot and blank of the
// last. A segment of dots only is a name when inner (... is a directory), and goes when last.
std::string_view trimmedSegment(std::string_view segment, bool last) {
  if (last) {
    const std::size_t end = segment.find_last_not_of(". ");
    return segment.substr(0, end == std::string_view::npos ? 0 : end + 1);
  }
  if (segment.ends_with('.') && segment.find_first_not_of('.') != std::string_view::npos) {
    segment.remove_suffix(1);
  }
  return segment;
}

// The anchored path made absolute as the system makes it.
std::string fullFromAnchored(const std::string& joined) {
  bool trailingSeparator = !joined.empty() && isPathSeparator(joined.back());
  const std::string normalized = normalizePath(joined);
  const std::string_view root = rootElement(normalized);

  std::vector<std::string_view> segments;
  std::string_view rest = std::string_view(normalized).substr(root.size());
  if (rest.starts_with('\\')) rest.remove_prefix(1);  // behind a UNC root
  while (!rest.empty()) {
    const std::size_t end = rest.find('\\');
    const bool last = end == std::string_view::npos;
    const std::string_view segment = trimmedSegment(rest.substr(0, end), last && !trailingSeparator);
    rest = last ? std::string_view() : rest.substr(end + 1);
    // A last segment trimmed away leaves the separator before it, as Windows does.
    if (segment.empty()) trailingSeparator = true;
    if (!segment.empty()) segments.push_back(segment);
  }

  std::string full(root);
  for (const std::string_view segment : segments) {
    if (!full.empty() && full.back() != '\\') full.push_back('\\');
    full.append(segment);
  }
  if (trailingSeparator && !full.empty() && full.back() != '\\') full.push_back('\\');
  return full;
}

}  // namespace

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (const char byte : text) {
    const auto value = static_cast<unsigned char>(byte);
    if ((value & 0xC0) != 0x80) ++units;  // a lead or an ASCII byte starts a character
    if (value >= 0xF0) ++units;           // four bytes: a surrogate pair
  }
  return units;
}

std::string systemFullPath(std::string_view path, const CurrentDirectory& currentDirectory) {
  return fullFromAnchored(anchored(path, currentDirectory));
}

std::string longFormPath(std::string_view path, const CurrentDirectory& currentDirectory) {
  if (path.empty() || isDevicePath(path)) return std::string(path);
  const std::string joined = anchored(path, currentDirectory);
  // Normalizing never lengthens a path, so a short joined path is short for good (the common case, and
  // the cheap one).
  if (std::max(utf16Length(path), utf16Length(joined)) < kMaxPath) return std::string(path);
  const std::string full = fullFromAnchored(joined);
  std::string form;
  if (hasDriveRoot(full)) {
    form = std::string(kLongPrefix) + full;
  } else if (isUncPath(full)) {
    // \\server\\share\x: the long form takes no empty component.
    form = kLongUncPrefix;
    for (const char byte : std::string_view(full).substr(2)) {
      if (byte != '\\' || form.back() != '\\') form.push_back(byte);
    }
  }
  if (form.empty() || utf16Length(form) >= kMaxLongPath) return std::string(path);
  return form;
}

}  // namespace paths
