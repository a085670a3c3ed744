#include "paths/path_rules.h"

namespace paths {
namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

std::size_t skipSeparators(std::string_view path, std::size_t at) {
  while (at < path.size() && isPathSeparator(path[at])) ++at;
  return at;
}

std::size_t skipComponent(std::string_view path, std::size_t at) {
  while (at < path.size() && !isPathSeparator(path[at])) ++at;
  return at;
}

// \\server\share: the server name, then the share name after any run of separators. A separator behind
// the server with nothing after it belongs to no root.
std::string_view uncRoot(std::string_view path) {
  const std::size_t serverEnd = skipComponent(path, 2);
  if (serverEnd == path.size()) return path;
  const std::size_t shareStart = skipSeparators(path, serverEnd);
  if (shareStart == path.size()) return path.substr(0, serverEnd);
  return path.substr(0, skipComponent(path, shareStart));
}

}  // namespace

bool isPathSeparator(char byte) { return byte == '/' || byte == '\\'; }

bool isUncPath(std::string_view path) {
  return path.size() >= 3 && isPathSeparator(path[0]) && isPathSeparator(path[1]) && !isPathSeparator(path[2]);
}

bool hasDriveRoot(std::string_view path) {
  return path.size() >= 3 && path[1] == ':' && isPathSeparator(path[2]);
}

bool isRootedPath(std::string_view path) {
  return (!path.empty() && isPathSeparator(path[0])) || hasDriveRoot(path);
}

std::string_view rootElement(std::string_view path) {
  if (!path.empty() && isPathSeparator(path[0])) return isUncPath(path) ? uncRoot(path) : path.substr(0, 1);
  if (hasDriveRoot(path)) return path.substr(0, 3);
  return {};
}

std::string joinPath(std::string_view first, std::string_view second) {
  if (second.empty()) return std::string(first);
  if (first.empty() || isRootedPath(second)) return std::string(second);
  std::string joined;
  joined.reserve(first.size() + 1 + second.size());
  joined.append(first);
  if (!isPathSeparator(first.back())) joined.push_back('\\');
  joined.append(second);
  return joined;
}

// One pass over the segments into one buffer: a retained segment is appended, and a .. that cancels one
// cuts the buffer back to the separator before it. Retained .. segments can only lead (a later .. would
// have cancelled a real segment), so counting them tells whether the last segment may be cancelled.
std::string normalizePath(std::string_view path) {
  std::string result;
  if (path.empty()) return result;
  result.reserve(path.size() + 1);
  const std::string_view root = rootElement(path);
  for (char byte : root) result.push_back(isPathSeparator(byte) ? '\\' : byte);
  if (!root.empty() && !isPathSeparator(root.back())) result.push_back('\\');
  const std::size_t segmentsStart = result.size();

  std::size_t retained = 0;
  std::size_t leadingParents = 0;
  for (std::size_t at = skipSeparators(path, root.size()); at < path.size();) {
    const std::size_t end = skipComponent(path, at);
    const std::string_view segment = path.substr(at, end - at);
    at = skipSeparators(path, end);
    if (segment == ".") continue;
    if (segment == "..") {
      if (retained > leadingParents) {
        const std::size_t cut = result.rfind('\\');
        result.resize(cut == kNotFound || cut < segmentsStart ? segmentsStart : cut);
        --retained;
        continue;
      }
      if (!root.empty()) continue;  // nothing goes above the root
      ++leadingParents;
    }
    if (retained > 0) result.push_back('\\');
    result.append(segment);
    ++retained;
  }
  if (retained == 0 && isUncPath(result) && result.back() == '\\') result.pop_back();
  return result;
}

std::string baseName(std::string_view path) {
  std::string_view rest = path;
  if (path.size() >= 2 && path[1] == ':') {
    rest = path.substr(2);
  } else if (isUncPath(path)) {
    rest = path.substr(uncRoot(path).size());
  }
  if (rest.empty()) return isUncPath(path) ? "\\" : "";
  std::size_t end = rest.size();
  while (end > 0 && isPathSeparator(rest[end - 1])) --end;
  if (end == 0) return std::string(1, rest.front());
  rest = rest.substr(0, end);
  const std::size_t last = rest.find_last_of("/\\:");
  return std::string(last == kNotFound ? rest : rest.substr(last + 1));
}

}  // namespace paths
