#include <algorithm>
#include <cstring>

#include "deps/lexer/lexer.h"
#include "deps/references/references.h"
#include "text/unicode.h"
#include "text/utf8.h"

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
      text::appendUtf8(out, text::simpleFold(step.codePoint));
    }
    at += step.length;
  }
}

void NameHash::addPiece(std::string_view piece) {
  std::size_t at = 0;
  for (; at + 8 <= piece.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, piece.data() + at, 8);
    mix(word);
  }
  std::uint64_t tail = 0;
  if (at < piece.size()) std::memcpy(&tail, piece.data() + at, piece.size() - at);
  mix(tail);
  mix(piece.size());  // sets "a" apart from "a" with a NUL after it, and closes the piece
}

void NameHash::add(std::string_view text) {
  for (;;) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) return addPiece(text);
    addPiece(text.substr(0, dot));
    addDot();
    text.remove_prefix(dot + 1);
  }
}

namespace {

std::uint64_t hashOf(std::string_view text) {
  NameHash hash;
  hash.add(text);
  return hash.value();
}

}  // namespace

ObjectIndex::ObjectIndex(std::span<const IndexedObject> objects) {
  databaseOf_.reserve(objects.size());
  TextMap<std::vector<std::uint32_t>> byName;
  std::vector<std::string_view> order;  // names in the order first met, so the table is the same every run
  std::string folded;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    folded.clear();
    appendFolded(folded, objects[i].database);
    const auto database = databases_.try_emplace(folded, static_cast<std::uint32_t>(databases_.size())).first;
    databaseOf_.push_back(database->second);

    // A script outside the naming convention has no name that a chain could spell.
    if (objects[i].objectName.empty()) continue;
    folded.clear();
    appendFolded(folded, objects[i].objectName);
    if (const auto dot = folded.find('.'); dot != std::string::npos)
      schemas_.try_emplace(folded.substr(0, dot));
    const auto [entry, added] = byName.try_emplace(folded);
    if (added) order.push_back(entry->first);
    entry->second.push_back(static_cast<std::uint32_t>(i));
  }
  std::size_t slotCount = 16;
  while (slotCount < order.size() * 2) slotCount *= 2;
  slots_.assign(slotCount, 0);
  for (const std::string_view name : order) {
    const std::vector<std::uint32_t>& named = byName.find(name)->second;
    NameEntry entry{hashOf(name), std::string(name), static_cast<std::uint32_t>(objects_.size()),
                    static_cast<std::uint32_t>(named.size())};
    objects_.insert(objects_.end(), named.begin(), named.end());
    std::size_t slot = entry.hash & (slotCount - 1);
    while (slots_[slot] != 0) slot = (slot + 1) & (slotCount - 1);
    names_.push_back(std::move(entry));
    slots_[slot] = static_cast<std::uint32_t>(names_.size());
  }
}

std::span<const std::uint32_t> ObjectIndex::named(std::string_view folded) const {
  return named(folded, hashOf(folded));
}

bool ObjectIndex::mayName(std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
    if (names_[slots_[slot] - 1].hash == hash) return true;
  }
  return false;
}

std::span<const std::uint32_t> ObjectIndex::named(std::string_view folded, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
    const NameEntry& entry = names_[slots_[slot] - 1];
    if (entry.hash == hash && entry.folded == folded) return {objects_.data() + entry.first, entry.count};
  }
  return {};
}

std::uint32_t ObjectIndex::findDatabase(std::string_view folded) const {
  const auto found = databases_.find(folded);
  return found == databases_.end() ? kNone : found->second;
}

bool ObjectIndex::isSchema(std::string_view folded) const {
  return schemas_.find(folded) != schemas_.end();
}

}  // namespace deps
