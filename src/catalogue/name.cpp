#include "catalogue/name.h"

#include <algorithm>
#include <cstring>

#include "paths/path_rules.h"
#include "patterns/pattern.h"

namespace catalogue {
namespace {

// database\folder\[dbo.]object.type.sql, anywhere in the path, in any letter case. The greedy lead
// makes the database the folder two levels above the file.
const patterns::Pattern& scriptPathPattern() {
  static const patterns::Pattern pattern =
      patterns::compilePattern(R"(.*\b(.+)\\(.+)\\(dbo\.)?(.+)\.(.+)\.sql)", "i");
  return pattern;
}

}  // namespace

Name::Name(std::string_view joinedPath) : path_(paths::normalizePath(joinedPath)) {
  if (const auto match = patterns::findFirst(scriptPathPattern(), path_)) {
    database_ = match->capture(path_, 1);
    objectName_ = match->capture(path_, 4);
    objectType_ = match->capture(path_, 5);
  }
  key_.reserve(database_.size() + objectType_.size() + objectName_.size() + 2);
  key_.append(database_).append(1, '~').append(objectType_).append(1, '~').append(objectName_);
}

int Name::opCmp(const Name& other) const {
  const std::size_t common = std::min(objectName_.size(), other.objectName_.size());
  // memcmp compares as unsigned char, which is the order wanted.
  if (const int order = std::memcmp(objectName_.data(), other.objectName_.data(), common); order != 0) {
    return order < 0 ? -1 : 1;
  }
  if (objectName_.size() == other.objectName_.size()) return 0;
  return objectName_.size() < other.objectName_.size() ? -1 : 1;
}

}  // namespace catalogue
