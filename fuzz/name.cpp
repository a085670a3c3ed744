// A Name from any path a list line can hold: any bytes but the line ends LF, CR and FF. Its path is the
// normalized path; it fails exactly when that path is not valid UTF-8 (the script path pattern reads every
// character of it); otherwise its key is database ~ type ~ object, the three parts are all empty or all set,
// and they are the captures 1, 5 and 4 that the test-only backtracker finds for the script path pattern,
// wherever the backtracker finishes within its budget.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/name.h"
#include "failure.h"
#include "paths/path_rules.h"
#include "patterns/syntax.h"
#include "patterns/testing/backtracker.h"
#include "text/utf8.h"

namespace {

using patterns::testing_support::ReferenceMatcher;

constexpr std::string_view kScriptPathPattern = R"(.*\b(.+)\\(.+)\\(dbo\.)?(.+)\.(.+)\.sql)";
// The backtracker takes time of a high power of the path's length on this pattern; longer paths are
// checked for the invariants alone.
constexpr std::size_t kLongestCompared = 64;
constexpr std::size_t kStepBudget = 300000;

void check(bool holds, const char* what, std::string_view path) {
  if (holds) return;
  std::fprintf(stderr, "name: %s for \"%.*s\"\n", what, static_cast<int>(path.size()), path.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view listed(reinterpret_cast<const char*>(data), size);
  // No list line holds these; with a line break in it, the pattern's leading .* would stop there and
  // the bytes behind it would not all be read.
  if (listed.find_first_of("\n\r\xFF") != std::string_view::npos) return 0;
  const std::string normalized = paths::normalizePath(listed);
  const bool valid = text::isValidUtf8(normalized);
  std::optional<catalogue::Name> name;
  try {
    name.emplace(listed);
  } catch (const sqlxref::MalformedTextError&) {
    check(!valid, "valid path failed as malformed", normalized);
    return 0;
  }
  check(valid, "malformed path made a Name", normalized);
  check(name->path() == normalized, "path is not the normalized path", listed);
  check(name->key() == name->database() + "~" + name->objectType() + "~" + name->objectName(),
        "key is not its parts", normalized);
  const bool anyEmpty = name->database().empty() || name->objectType().empty() || name->objectName().empty();
  const bool allEmpty = name->database().empty() && name->objectType().empty() && name->objectName().empty();
  check(!anyEmpty || allEmpty, "some parts empty, some not", normalized);
  for (const std::string* part : {&name->database(), &name->objectType(), &name->objectName()}) {
    check(normalized.find(*part) != std::string::npos, "part is not a stretch of the path", normalized);
  }

  if (normalized.size() > kLongestCompared) return 0;
  static const patterns::Syntax syntax = patterns::parsePattern(kScriptPathPattern, "i");
  try {
    const auto match = ReferenceMatcher(syntax, normalized, kStepBudget).search();
    const auto capture = [&](std::size_t group) {
      return std::string(match ? match->capture(normalized, group) : std::string_view());
    };
    check(name->database() == capture(1), "database differs from the backtracker's", normalized);
    check(name->objectName() == capture(4), "object name differs from the backtracker's", normalized);
    check(name->objectType() == capture(5), "object type differs from the backtracker's", normalized);
  } catch (const ReferenceMatcher::GaveUp&) {
  }
  return 0;
}
