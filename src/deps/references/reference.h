// The records that sqlxdeps finds in scripts: references with their place, context and targets, and
// the per-pair edges and per-object counts made from them. Plain data for the writers and the graph.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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

struct Reference {
  std::size_t from = 0;             // index of the script's object in the indexed objects
  std::uint32_t line = 0;           // of the chain's first character, 1-based
  std::uint32_t column = 0;         // of the chain's first character, in characters, 1-based
  Context context = Context::code;  // where the chain stands
  std::string text;                 // the chain as written in the file, from its first to its last byte
  std::vector<std::size_t> to;      // the resolved objects, ascending indexes
  std::vector<std::size_t> also;    // the other objects the chain's object part names, ascending indexes
  Resolution resolution = Resolution::sameDatabase;
  bool self = false;  // to holds the script's own object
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
