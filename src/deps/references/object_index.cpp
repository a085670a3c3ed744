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
  // Names and identifiers are nearly always ASCII: appended whole and lowered in place, up to the first
  // byte of 0x80 or more, from which the rest is folded character by character.
  const std::size_t start = out.size();
  out.append(text);
  std::size_t at = 0;
  for (; at < text.size(); ++at) {
    char& byte = out[start + at];
    if (static_cast<unsigned char>(byte) >= 0x80) break;
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
  }
  if (at == text.size()) return;
  out.resize(start + at);
  while (at < text.size()) {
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

namespace {

// An object's folded name: its hash, and where the name stands in the text it was folded into.
struct Named {
  std::uint64_t hash;
  std::uint32_t object;
  std::uint32_t begin;
  std::uint32_t length;
};

// By hash, then name, then object: the objects of one name together, ascending.
struct NamedOrder {
  std::string_view text;
  std::string_view nameOf(const Named& named) const { return text.substr(named.begin, named.length); }
  bool operator()(const Named& a, const Named& b) const {
    if (a.hash != b.hash) return a.hash < b.hash;
    if (const int order = nameOf(a).compare(nameOf(b)); order != 0) return order < 0;
    return a.object < b.object;
  }
};

// A stretch of the objects folded on its own: their names end to end, each one's hash and place in that
// text in the index's order, the schemas of the dotted ones, and the folded database wherever it changes
// (and at the stretch's first object).
struct FoldedStretch {
  std::size_t first = 0;
  std::size_t count = 0;
  std::string text;
  std::vector<Named> named;
  std::vector<std::string_view> schemas;                       // in text
  std::vector<std::pair<std::size_t, std::string>> databases;  // (object, folded database)
};

void foldStretch(std::span<const IndexedObject> objects, FoldedStretch& stretch) {
  std::size_t nameBytes = 0;
  for (const IndexedObject& object : objects) nameBytes += object.objectName.size();
  stretch.count = objects.size();
  stretch.text.reserve(nameBytes + nameBytes / 8);
  stretch.named.reserve(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Objects come database by database: folded only where the database changes.
    if (i == 0 || objects[i].database != objects[i - 1].database) {
      std::string database;
      appendFolded(database, objects[i].database);
      stretch.databases.emplace_back(stretch.first + i, std::move(database));
    }
    // A script outside the naming convention has no name that a chain could spell.
    if (objects[i].objectName.empty()) continue;
    const std::size_t start = stretch.text.size();
    appendFolded(stretch.text, objects[i].objectName);
    stretch.named.push_back({hashOf(std::string_view(stretch.text).substr(start)),
                             static_cast<std::uint32_t>(stretch.first + i), static_cast<std::uint32_t>(start),
                             static_cast<std::uint32_t>(stretch.text.size() - start)});
  }
  const NamedOrder order{stretch.text};
  for (const Named& named : stretch.named) {
    const std::string_view name = order.nameOf(named);
    if (const auto dot = name.find('.'); dot != std::string_view::npos)
      stretch.schemas.push_back(name.substr(0, dot));
  }
  std::sort(stretch.named.begin(), stretch.named.end(), order);
}

// Objects folded and sorted in stretches of this many, on the pool's threads when there are several:
// the names are spread over memory, and a tree of 200,000 took a thread about 90 ms to fold and sort.
constexpr std::size_t kStretchObjects = 2048;

}  // namespace

ObjectIndex::ObjectIndex(std::span<const IndexedObject> objects, const work::RunParts& runParts) {
  // Each object's folded name with its hash, sorted: the objects of one name then lie together, in
  // ascending order, without a map of names to build first. The folded names are kept end to end in
  // one text, not in a string each: ten thousand names are then one allocation, not ten thousand.
  std::vector<FoldedStretch> stretches((objects.size() + kStretchObjects - 1) / kStretchObjects);
  const auto fold = [&](std::size_t part) {
    FoldedStretch& stretch = stretches[part];
    stretch.first = part * kStretchObjects;
    foldStretch(objects.subspan(stretch.first, std::min(kStretchObjects, objects.size() - stretch.first)),
                stretch);
  };
  if (runParts && stretches.size() > 1) {
    runParts(stretches.size(), fold);
  } else {
    for (std::size_t part = 0; part < stretches.size(); ++part) fold(part);
  }

  // Joined in order: the texts end to end, the databases numbered as they first come, the stretches'
  // sorted runs merged.
  std::vector<Named> byHash;
  byHash.reserve(objects.size());
  std::vector<std::size_t> runStarts;
  databaseOf_.resize(objects.size());
  std::size_t textBytes = 0;
  for (const FoldedStretch& stretch : stretches) textBytes += stretch.text.size();
  folded_.reserve(textBytes);
  for (FoldedStretch& stretch : stretches) {
    const auto base = static_cast<std::uint32_t>(folded_.size());
    folded_ += stretch.text;
    runStarts.push_back(byHash.size());
    for (Named named : stretch.named) {
      named.begin += base;
      byHash.push_back(named);
    }
    for (const std::string_view schema : stretch.schemas) {
      if (schemas_.find(schema) == schemas_.end()) schemas_.emplace(schema, true);
    }
    for (std::size_t change = 0; change < stretch.databases.size(); ++change) {
      const auto& [from, database] = stretch.databases[change];
      const std::size_t to = change + 1 < stretch.databases.size() ? stretch.databases[change + 1].first
                                                                   : stretch.first + stretch.count;
      const std::uint32_t number =
          databases_.try_emplace(database, static_cast<std::uint32_t>(databases_.size())).first->second;
      std::fill(databaseOf_.begin() + static_cast<std::ptrdiff_t>(from),
                databaseOf_.begin() + static_cast<std::ptrdiff_t>(to), number);
    }
    stretch = {};
  }
  const NamedOrder order{folded_};
  const std::size_t runs = runStarts.size();
  runStarts.push_back(byHash.size());
  for (std::size_t width = 1; width < runs; width *= 2) {
    for (std::size_t left = 0; left + width < runs; left += 2 * width) {
      const auto at = [&](std::size_t run) {
        return byHash.begin() + static_cast<std::ptrdiff_t>(runStarts[run]);
      };
      std::inplace_merge(at(left), at(left + width), at(std::min(runs, left + 2 * width)), order);
    }
  }

  objects_.reserve(byHash.size());
  for (std::size_t at = 0; at < byHash.size();) {
    const Named& first = byHash[at];
    const std::string_view name = order.nameOf(first);
    NameEntry entry{first.hash, first.begin, first.length, static_cast<std::uint32_t>(objects_.size()), 0};
    for (; at < byHash.size() && byHash[at].hash == entry.hash &&
           (byHash[at].object == first.object || order.nameOf(byHash[at]) == name);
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
