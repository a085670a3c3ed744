// The path rules on arbitrary bytes. None of them may fail; normalizePath gives its canonical form in
// one step (normalizing again changes nothing), never grows the path and writes only backslashes;
// joinPath keeps its second part whole at its end; baseName gives a piece of the path.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "paths/path_rules.h"

namespace {

void check(bool holds, const char* what, std::string_view path) {
  if (holds) return;
  std::fprintf(stderr, "path rules: %s for \"%.*s\"\n", what, static_cast<int>(path.size()), path.data());
  std::abort();
}

void checkNormalize(std::string_view path) {
  const std::string once = paths::normalizePath(path);
  check(once.size() <= path.size(), "normalizePath grew the path", path);
  check(once.find('/') == std::string::npos, "normalizePath left a slash", path);
  check(paths::normalizePath(once) == once, "normalizePath is not idempotent", path);
  check(paths::isRootedPath(path) <= paths::isRootedPath(once), "normalizePath lost the root", path);
}

void checkBaseName(std::string_view path) {
  const std::string base = paths::baseName(path);
  // A UNC path without anything behind its root gives a written backslash; everything else is a piece.
  if (base == "\\" && paths::isUncPath(path)) return;
  check(path.find(base) != std::string_view::npos, "baseName is not a piece of the path", path);
  if (base.size() > 1) {
    check(base.find_first_of("/\\") == std::string::npos, "baseName holds a separator", path);
  }
}

void checkJoin(std::string_view first, std::string_view second) {
  const std::string joined = paths::joinPath(first, second);
  check(joined.size() >= second.size() && joined.ends_with(second), "joinPath lost its second part", second);
  if (!second.empty() && !first.empty() && !paths::isRootedPath(second)) {
    check(joined.starts_with(first), "joinPath lost its first part", first);
    check(joined.size() <= first.size() + 1 + second.size(), "joinPath added more than a separator", first);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input is one path, or two joined by a line feed: the first part of joinPath, then the second
  // (which may hold further line feeds). A line feed is an ordinary byte to every rule.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  const std::string first(input.substr(0, cut));
  const std::string second(cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1));
  for (const std::string_view path : {input, std::string_view(first), std::string_view(second)}) {
    checkNormalize(path);
    checkBaseName(path);
    paths::rootElement(path);
  }
  checkJoin(first, second);
  checkNormalize(paths::joinPath(first, second));
  return 0;
}
