// The records that sqlxdeps finds in scripts: references with their place, context and targets, and
// the per-pair edges and per-object counts made from them. Plain data for the writers and the graph.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "deps/lexer/lexer.h"

namespace deps {

// Where a reference stands. The order is the order of the counts in Edge.
enum class Context : std::uint8_t {
  code,     // an identifier or quoted identifier in code
  comment,  // a word in a comment
  string,   // an identifier in the text of a string literal that is not executed
  dynamic,  // the same, where the string is executed (EXEC(...), sp_executesql, a variable executed so)
};
inline constexpr std::size_t kContextCount = 4;

// "code", "comment", "string" or "dynamic".
std::string_view contextName(Context context);

// How the targets were chosen.
enum class Resolution : std::uint8_t {
  qualified,      // a database or schema part picked them
  external,       // the database part names no catalogued database; to is empty
  sameDatabase,   // the objects of that name in the script's own database
  crossDatabase,  // the objects of that name in other databases
  ambiguous,      // more than one target left
  unresolved,     // a schema part that none of the named objects carries; to is empty
};

// "qualified", "external", "same-database", "cross-database", "ambiguous" or "unresolved".
std::string_view resolutionName(Resolution resolution);

// A set of contexts, one bit per Context.
struct ContextSet {
  std::uint8_t bits = 0;
  static ContextSet all() { return {0x0F}; }
  bool contains(Context context) const { return (bits >> static_cast<unsigned>(context)) & 1U; }
  ContextSet with(Context context) const {
    return {static_cast<std::uint8_t>(bits | (1U << static_cast<unsigned>(context)))};
  }
};

// Object indexes, ascending. A reference nearly always reaches one object and names no other, so up to
// two are held in place, in the room of the pointer to a longer list: the hundreds of thousands of
// references of a tree then cost no allocation each, and 16 bytes a list.
class ObjectList {
 public:
  ObjectList() = default;
  ObjectList(std::initializer_list<std::size_t> objects) : ObjectList(objects.begin(), objects.end()) {}
  template <typename Iterator>
  ObjectList(Iterator first, Iterator last) {
    for (; first != last; ++first) push_back(*first);
  }
  ObjectList(const ObjectList& other) : ObjectList(other.begin(), other.end()) {}
  ObjectList(ObjectList&& other) noexcept { take(other); }
  ObjectList& operator=(const ObjectList& other) {
    if (this != &other) {
      clear();
      for (const std::uint32_t object : other) push_back(object);
    }
    return *this;
  }
  ObjectList& operator=(ObjectList&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~ObjectList() { release(); }

  const std::uint32_t* begin() const { return data(); }
  const std::uint32_t* end() const { return data() + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint32_t operator[](std::size_t i) const { return data()[i]; }
  std::uint32_t front() const { return data()[0]; }
  std::uint32_t at(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("ObjectList::at");
    return data()[i];
  }
  void clear() { size_ = 0; }
  void push_back(std::size_t object);

  friend bool operator==(const ObjectList& a, const ObjectList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  static constexpr std::uint32_t kInPlace = 2;
  bool onHeap() const { return capacity_ > kInPlace; }
  const std::uint32_t* data() const { return onHeap() ? heap_ : inPlace_; }
  std::uint32_t* data() { return onHeap() ? heap_ : inPlace_; }
  void release() {
    if (onHeap()) delete[] heap_;
    size_ = 0;
    capacity_ = kInPlace;
  }
  void take(ObjectList& other) {
    if (other.onHeap()) {
      heap_ = other.heap_;
    } else {
      std::copy(other.inPlace_, other.inPlace_ + other.size_, inPlace_);
    }
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.size_ = 0;
    other.capacity_ = kInPlace;  // the heap list, if any, is this one's now
  }

  union {
    std::uint32_t inPlace_[kInPlace];
    std::uint32_t* heap_;  // when capacity_ is above kInPlace
  };
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = kInPlace;
};

inline void ObjectList::push_back(std::size_t object) {
  if (size_ == capacity_) {
    auto* grown = new std::uint32_t[2 * capacity_];
    std::copy(begin(), end(), grown);
    if (onHeap()) delete[] heap_;
    heap_ = grown;
    capacity_ *= 2;
  }
  data()[size_++] = static_cast<std::uint32_t>(object);
}

// Kept small (80 bytes with this library): a script holds one for about every 60 bytes of its text, and
// a long script's are all held at once.
struct Reference {
  std::uint32_t from = 0;           // index of the script's object in the indexed objects
  std::uint32_t line = 0;           // of the chain's first character, 1-based
  std::uint32_t column = 0;         // of the chain's first character, in characters, 1-based
  Context context = Context::code;  // where the chain stands
  Resolution resolution = Resolution::sameDatabase;
  bool self = false;  // to holds the script's own object
  std::string text;   // the chain as written in the file, from its first to its last byte
  ObjectList to;      // the resolved objects
  ObjectList also;    // the other objects the chain's object part names
};

// What one script's text yields.
struct ScriptReferences {
  std::vector<Reference> references;           // in text order
  std::vector<LexWarning> warnings;            // constructs left open at the end of the text
  std::optional<TextPosition> firstMalformed;  // the first malformed UTF-8 sequence, if any
};

// One (from, to) pair of objects and the references between them. 32-bit indexes keep it at 32 bytes:
// the edges are the most numerous thing a large tree holds.
struct Edge {
  std::uint32_t from = 0;                             // index of the referring script's object
  std::uint32_t to = 0;                               // index of the referred object (from == to: self)
  std::array<std::uint32_t, kContextCount> counts{};  // references per Context
  std::uint32_t firstLine = 0;                        // place of the pair's first reference
  std::uint32_t firstColumn = 0;
};

}  // namespace deps
