// sqlxdeps' references: the catalogued objects indexed once, every script's text turned into references
// against them, and the references summed into edges and per-object counts. No files, threads or
// output here: the index is read-only after it is built, so any number of threads may search with it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/name.h"
#include "deps/references/reference.h"
#include "work/run_parts.h"

namespace deps {

// What the index needs of one catalogued object; the texts are copied.
struct IndexedObject {
  std::string_view key;
  std::string_view database;
  std::string_view objectType;
  std::string_view objectName;
};

// The views of Names, in the order given.
std::vector<IndexedObject> indexedObjects(std::span<const catalogue::Name* const> names);

// Appends text with every character put through simple case folding; malformed bytes are copied.
void appendFolded(std::string& out, std::string_view text);

// The hash that the index finds folded names by. The dots of a text split it into pieces, each hashed a
// word (8 bytes) at a time, so that add(a); addDot(); add(b) gives the hash of a + "." + b: a dotted
// name's hash follows from its parts' without joining their texts first.
class NameHash {
 public:
  void add(std::string_view text);
  void addDot() { mix(0x2E2E2E2E2E2E2E2EULL); }
  // Adds piece as add() would add it folded, without writing the folded text: for a piece of ASCII
  // without dots. False for any other piece, and the hash is of no use then.
  bool addFoldedAscii(std::string_view piece);
  std::uint64_t value() const {
    std::uint64_t h = state_;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    return h;
  }

 private:
  void mix(std::uint64_t word) {
    state_ = (state_ ^ word) * 0x9E3779B97F4A7C15ULL;
    state_ ^= state_ >> 32;
  }
  template <bool fold>
  bool addPiece(std::string_view piece);

  std::uint64_t state_ = 0xCBF29CE484222325ULL;
};

// The catalogued objects by folded name, with their databases and the schemas that dotted names carry.
// Built once; read-only afterwards, so any number of threads may search with one index. Objects with an
// empty name (scripts outside the naming convention) are in no name's list.
class ObjectIndex {
 public:
  // runParts, when given, folds the names in parts at once.
  explicit ObjectIndex(std::span<const IndexedObject> objects, const work::RunParts& runParts = {});

  std::size_t size() const { return databaseOf_.size(); }
  // The objects whose folded name is folded, ascending; empty when none.
  std::span<const std::uint32_t> named(std::string_view folded) const;
  // The same, with folded's NameHash value already known.
  std::span<const std::uint32_t> named(std::string_view folded, std::uint64_t hash) const;
  // Whether some name may have this NameHash value: false rules a name out before its text is put
  // together; true is wrong about one hash in a hundred or so.
  bool mayName(std::uint64_t hash) const {
    const std::uint64_t bit = std::rotl(hash, kFilterRotation) & (filter_.size() * 64 - 1);
    return (filter_[bit / 64] >> (bit % 64)) & 1U;
  }
  // The number of the object's database; objects share it when their databases fold alike.
  std::uint32_t databaseOf(std::size_t object) const { return databaseOf_[object]; }
  // The number of the catalogued database whose name folds to folded, or kNone.
  std::uint32_t findDatabase(std::string_view folded) const;
  // Whether some catalogued name carries the schema folded (the part before its first dot).
  bool isSchema(std::string_view folded) const;

  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  template <typename Value>
  using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

  // Names in an open-addressing table (a power of two of slots, linear probing): every identifier of
  // every script is looked up, most of them in vain, so a miss must cost a hash and a probe or two.
  struct NameEntry {
    std::uint64_t hash = 0;
    std::uint32_t begin = 0;  // the folded name is folded_[begin, begin + length)
    std::uint32_t length = 0;
    std::uint32_t first = 0;  // the objects in objects_[first, first + count)
    std::uint32_t count = 0;
  };
  // One bit per hash value's high bits, set for every name: most identifiers name nothing, and a miss in
  // a bit table that stays in the cache costs less than a probe of the names' table.
  static constexpr int kFilterRotation = 24;  // the high bits first: the slots take the low ones
  std::vector<std::uint64_t> filter_;
  std::string folded_;  // every name folded, end to end
  std::vector<NameEntry> names_;
  std::vector<std::uint32_t> slots_;  // 1 + index into names_, 0 for an empty slot
  std::vector<std::uint32_t> objects_;
  TextMap<std::uint32_t> databases_;
  TextMap<bool> schemas_;
  std::vector<std::uint32_t> databaseOf_;
};

// Whether references carry the chain as written: the writers of references need it, edges do not, and
// copying it is a good part of the cost of a reference.
enum class ReferenceTexts : std::uint8_t { kept, dropped };

// How a long text is scanned in parts at once: with runParts, a text of at least fromBytes and twice
// partBytes is split about every partBytes, at tokens where no chain is open. The references are the same
// either way.
struct TextSplit {
  work::RunParts runParts;
  std::size_t partBytes = std::size_t{128} << 10;
  std::uint64_t fromBytes = 0;
};

// Every reference that one script's text makes to the indexed objects, in text order, with the lexer's
// warnings. from is the index of the script's own object. Never fails.

ScriptReferences findReferences(const ObjectIndex& index, std::size_t from, std::string_view text,
                                ReferenceTexts texts = ReferenceTexts::kept, const TextSplit& split = {});

// Sums one script's references (all from one object) into one edge per (from, to) pair, appended to
// edges in the order of each pair's first reference (a reference with several targets: by target).
// Only references whose context is in contexts count. A script's mention of its own object makes no
// edge to the other objects its name fits. Scripts tallied one by one in catalogue order give the
// tree's edges in output order, so any thread may tally any script.
void appendScriptEdges(std::span<const Reference> references, ContextSet contexts, std::vector<Edge>& edges);

}  // namespace deps
