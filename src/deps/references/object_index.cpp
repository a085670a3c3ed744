#include <algorithm>

#include "deps/lexer/lexer.h"
#include "deps/references/references.h"
#include "patterns/unicode.h"
#include "patterns/utf8.h"

namespace deps {

std::vector<IndexedObject> indexedObjects(std::span<const catalogue::Name* const> names) {
  std::vector<IndexedObject> objects;
  objects.reserve(names.size());
  for (const catalogue::Name* name : names) {
    objects.push_back({name->key(), name->database(), name->objectType(), name->objectName()});
  }
  return objects;
}

void appendFolded(std::string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a')
                                               : static_cast<char>(byte));
      ++at;
      continue;
    }
    const CharacterStep step = stepCharacter(text, at);
    if (step.malformed) {
      out.append(text.substr(at, step.length));
    } else {
      patterns::appendUtf8(out, patterns::simpleFold(step.codePoint));
    }
    at += step.length;
  }
}

ObjectIndex::ObjectIndex(std::span<const IndexedObject> objects) {
  databaseOf_.reserve(objects.size());
  std::string folded;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    folded.clear();
    appendFolded(folded, objects[i].database);
    const auto database = databases_.try_emplace(folded, static_cast<std::uint32_t>(databases_.size())).first;
    databaseOf_.push_back(database->second);

    folded.clear();
    appendFolded(folded, objects[i].objectName);
    if (const auto dot = folded.find('.'); dot != std::string::npos)
      schemas_.try_emplace(folded.substr(0, dot));
    byName_[folded].push_back(static_cast<std::uint32_t>(i));
  }
}

std::span<const std::uint32_t> ObjectIndex::named(std::string_view folded) const {
  const auto found = byName_.find(folded);
  if (found == byName_.end()) return {};
  return found->second;
}

std::uint32_t ObjectIndex::findDatabase(std::string_view folded) const {
  const auto found = databases_.find(folded);
  return found == databases_.end() ? kNone : found->second;
}

bool ObjectIndex::isSchema(std::string_view folded) const {
  return schemas_.find(folded) != schemas_.end();
}

}  // namespace deps
