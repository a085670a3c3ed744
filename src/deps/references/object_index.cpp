#include <algorithm>
#include <bit>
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
  // Names are nearly always ASCII: lowered in one pass over the appended bytes.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    const std::size_t start = out.size();
    out.append(text);
    for (auto at = out.begin() + static_cast<std::ptrdiff_t>(start); at != out.end(); ++at) {
      if (*at >= 'A' && *at <= 'Z') *at = static_cast<char>(*at - 'A' + 'a');
    }
    return;
  }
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

namespace {

template <typename Word>
Word load(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The last n (below 8) bytes of piece, which holds at least n, in a word; zero bytes pad it. Only within
// the piece: the text may end with it.
std::uint64_t tailWord(std::string_view piece, std::size_t n) {
  const char* end = piece.data() + piece.size();
  if (n == 0) return 0;
  if (piece.size() >= 8) {
    const auto word = load<std::uint64_t>(end - 8);
    const unsigned drop = static_cast<unsigned>(8 * (8 - n));
    return std::endian::native == std::endian::little ? word >> drop : word << drop;
  }
  const char* first = end - n;
  if (n >= 4) return load<std::uint32_t>(first) | std::uint64_t{load<std::uint32_t>(end - 4)} << 32;
  const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(first[i])}; };
  return byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// Whether every byte of word is ASCII and no dot.
bool plainAscii(std::uint64_t word) {
  const std::uint64_t dots = word ^ (kOnes * '.');
  return (word & kHigh) == 0 && ((dots - kOnes) & ~dots & kHigh) == 0;
}

// A byte b below 0x80 is upper case when b + 0x3F reaches 0x80 and b + 0x25 does not; no sum carries
// into the next byte.
std::uint64_t lowerAscii(std::uint64_t word) {
  return word | (((word + kOnes * 0x3F) ^ (word + kOnes * 0x25)) & kHigh) >> 2;
}

}  // namespace

// The piece's bytes in words of 8, its last 0 to 7 bytes in one more word, then its length (which sets
// "a" apart from "a" with a NUL after it, and closes the piece). The words are the machine's own loads:
// hashes never leave the process. Folding works on whole words.
template <bool fold>
bool NameHash::addPiece(std::string_view piece) {
  std::size_t at = 0;
  for (; at + 8 <= piece.size(); at += 8) {
    auto word = load<std::uint64_t>(piece.data() + at);
    if constexpr (fold) {
      if (!plainAscii(word)) return false;
      word = lowerAscii(word);
    }
    mix(word);
  }
  auto tail = tailWord(piece, piece.size() - at);
  if constexpr (fold) {
    if (!plainAscii(tail)) return false;
    tail = lowerAscii(tail);
  }
  mix(tail);
  mix(piece.size());
  return true;
}

bool NameHash::addFoldedAscii(std::string_view piece) {
  return addPiece<true>(piece);
}

void NameHash::add(std::string_view text) {
  for (;;) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) {
      addPiece<false>(text);
      return;
    }
    addPiece<false>(text.substr(0, dot));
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
  // Each object's folded name with its hash, sorted: the objects of one name then lie together, in
  // ascending order, without a map of names to build first. The folded names are kept end to end in
  // one text, not in a string each: ten thousand names are then one allocation, not ten thousand.
  struct Named {
    std::uint64_t hash;
    std::uint32_t object;
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans(objects.size());  // into folded_
  std::vector<Named> byHash;
  byHash.reserve(objects.size());
  databaseOf_.reserve(objects.size());
  std::size_t nameBytes = 0;
  for (const IndexedObject& object : objects) nameBytes += object.objectName.size();
  folded_.reserve(nameBytes + nameBytes / 8);
  std::string database;
  std::uint32_t databaseNumber = 0;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Objects come database by database: fold and look up only when the database changes.
    if (i == 0 || objects[i].database != objects[i - 1].database) {
      database.clear();
      appendFolded(database, objects[i].database);
      databaseNumber =
          databases_.try_emplace(database, static_cast<std::uint32_t>(databases_.size())).first->second;
    }
    databaseOf_.push_back(databaseNumber);

    // A script outside the naming convention has no name that a chain could spell.
    if (objects[i].objectName.empty()) continue;
    const std::size_t start = folded_.size();
    appendFolded(folded_, objects[i].objectName);
    spans[i] = {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(folded_.size() - start)};
    const std::string_view name = std::string_view(folded_).substr(start);
    if (const auto dot = name.find('.'); dot != std::string_view::npos) {
      const std::string_view schema = name.substr(0, dot);
      if (schemas_.find(schema) == schemas_.end()) schemas_.emplace(schema, true);
    }
    byHash.push_back({hashOf(name), static_cast<std::uint32_t>(i)});
  }
  const auto nameOf = [&](std::uint32_t object) {
    return std::string_view(folded_).substr(spans[object].first, spans[object].second);
  };
  std::ranges::sort(byHash, [&](const Named& a, const Named& b) {
    if (a.hash != b.hash) return a.hash < b.hash;
    if (const int order = nameOf(a.object).compare(nameOf(b.object)); order != 0) return order < 0;
    return a.object < b.object;
  });
  objects_.reserve(byHash.size());
  for (std::size_t at = 0; at < byHash.size();) {
    const Named& first = byHash[at];
    const std::string_view name = nameOf(first.object);
    NameEntry entry{first.hash, spans[first.object].first, spans[first.object].second,
                    static_cast<std::uint32_t>(objects_.size()), 0};
    for (; at < byHash.size() && byHash[at].hash == entry.hash &&
           (byHash[at].object == first.object || nameOf(byHash[at].object) == name);
         ++at) {
      objects_.push_back(byHash[at].object);
      ++entry.count;
    }
    names_.push_back(entry);
  }

  std::size_t slotCount = 16;
  while (slotCount < names_.size() * 2) slotCount *= 2;
  slots_.assign(slotCount, 0);
  std::size_t filterWords = 16;
  while (filterWords < names_.size()) filterWords *= 2;  // 64 bits a name
  filter_.assign(filterWords, 0);
  for (std::size_t name = 0; name < names_.size(); ++name) {
    const std::uint64_t hash = names_[name].hash;
    std::size_t slot = hash & (slotCount - 1);
    while (slots_[slot] != 0) slot = (slot + 1) & (slotCount - 1);
    slots_[slot] = static_cast<std::uint32_t>(name + 1);
    const std::uint64_t bit = std::rotl(hash, kFilterRotation) & (filterWords * 64 - 1);
    filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
}

std::span<const std::uint32_t> ObjectIndex::named(std::string_view folded) const {
  return named(folded, hashOf(folded));
}

std::span<const std::uint32_t> ObjectIndex::named(std::string_view folded, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
    const NameEntry& entry = names_[slots_[slot] - 1];
    if (entry.hash == hash && std::string_view(folded_).substr(entry.begin, entry.length) == folded)
      return {objects_.data() + entry.first, entry.count};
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
