// One catalogued script: its normalized path and what the script path pattern reads out of it.
#pragma once

#include <string>
#include <string_view>

namespace catalogue {

class Name {
 public:
  // Normalizes the path and matches it against the script path pattern. Raises MalformedTextError when
  // the normalized path is not valid UTF-8. A path that does not fit gives empty parts and the key ~~.
  explicit Name(std::string_view joinedPath);

  const std::string& path() const { return path_; }
  // database ~ objectType ~ objectName
  const std::string& key() const { return key_; }
  const std::string& database() const { return database_; }
  const std::string& objectType() const { return objectType_; }
  const std::string& objectName() const { return objectName_; }

  // Negative, zero or positive as this orders before, with or after other: objectName byte by byte,
  // unsigned, a proper prefix first. Nothing else takes part.
  int opCmp(const Name& other) const;

  std::string toString() const { return path_; }

 private:
  std::string path_;
  std::string key_;
  std::string database_;
  std::string objectType_;
  std::string objectName_;
};

}  // namespace catalogue
