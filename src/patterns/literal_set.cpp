// The literal set: one pass over a text for many whole-word literals.
//
// What it must reproduce (the rules are those of subject.h). The engine searches \b literal \b by
// scanning raw bytes for the places where the literal's leading characters (all of it up to its first
// `.`) occur, each character as any member of its case-equivalence class. At a place it decodes the
// character before (for the \b); only where that gives a word boundary does it decode on: every
// character after the first `.`, then the character after the literal for the closing \b. So, for one
// literal, places decide in order of position: a place whose character before does not decode fails the
// search; a place with no boundary before it decides nothing; after a boundary, a character that does
// not decode fails it, one that does not fit ends that place, and a boundary after the literal matches.
//
// Where places can decide. A place with a boundary before it, or with undecodable bytes before it, sits
// where the word class changes (or decoding resumes) between its first character and the one before.
// Any other place decides nothing: its character before decodes and gives no boundary. So the scan
// reads the text one character at a time (ASCII by table, anything else with tryDecodeForward, passing
// over bytes that do not decode one byte at a time), sixteen ASCII bytes at a time (byte_blocks.h) where the
// word mask gives the changes at once, and looks for literals only where the class changes: once per
// word start and once per word end in source text.
//
// Two ways to look. Most names are made of ASCII word characters alone ("word literals"). At a word
// character, such a literal can have a hit only where it is the whole run of characters that fold to
// ASCII word characters from there (the run takes in a Kelvin sign as k and a long s as s; anything
// after it is not a character the literal could continue with), or, after undecodable bytes, a prefix
// of that run. So one hash lookup of the folded run decides every word literal at a place, whatever
// their number; in source text the run is nearly always plain ASCII followed by ASCII, and is then its
// own key without copying. The other literals ("mixed": a `.`, a space, a non-ASCII letter, or longer
// than any word literal may be) are walked in a trie at every place. A lookup costs a few nanoseconds
// where a walk through a large trie would miss the cache at every branching state.
//
// The trie. The mixed literals' case-folded characters in UTF-8 bytes. A `.` is an edge of its own, taken
// by any character but CR and LF; a state may have both a `.` edge and byte edges, so a walk that meets
// one keeps a small set of states (at most one per literal). No failure links are needed: walks are
// anchored at the places above and last only while some literal prefix fits. States are numbered depth
// first, so a lone edge (most of a trie) leads to the next state in memory and every subtree is a
// contiguous range; each state knows its literals as a range of that order, which gives at once every
// literal that passes through a state when the next character does not decode. Text is folded as it is
// walked (ASCII by table, anything else by simpleFold), so classes that mix UTF-8 lengths (k, K and
// U+212A; s, S and U+017F; the Greek sigmas) need nothing special, and positions stay raw byte offsets.
//
// Guarantees. Time linear in the text plus the length of the walks; a walk never outlasts the longest
// literal prefix that fits. A scan allocates only its walk's state sets, and never raises: it tells
// where a search would.
#include "patterns/literal_set.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>

#include "patterns/byte_blocks.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace patterns {
namespace {

constexpr std::array<bool, 128> kAsciiWord = [] {
  std::array<bool, 128> table{};
  for (int c = 0; c < 128; ++c) {
    table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  return table;
}();

constexpr std::array<unsigned char, 128> kAsciiFold = [] {
  std::array<unsigned char, 128> table{};
  for (int c = 0; c < 128; ++c) table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
  return table;
}();

// One text character as the scan sees it.
struct Character {
  char32_t codePoint = 0;
  std::uint8_t length = 0;  // 0: the bytes here do not decode
  bool word = false;
};

inline Character characterAt(std::string_view text, std::size_t position) {
  const auto byte = static_cast<unsigned char>(text[position]);
  if (byte < 0x80) return {byte, 1, kAsciiWord[byte]};
  const std::optional<text::DecodedCharacter> decoded = text::tryDecodeForward(text, position);
  if (!decoded) return {};
  return {decoded->codePoint, static_cast<std::uint8_t>(decoded->length),
          text::isWordCharacter(decoded->codePoint)};
}

// The UTF-8 of a character's simple folding; returns the byte count.
std::size_t foldedBytes(char32_t codePoint, unsigned char* out) {
  if (codePoint < 0x80) {
    out[0] = kAsciiFold[codePoint];
    return 1;
  }
  struct Bytes {
    unsigned char* out;
    std::size_t count = 0;
    void push_back(char byte) { out[count++] = static_cast<unsigned char>(byte); }
  } bytes{out};
  text::appendUtf8(bytes, text::simpleFold(codePoint));
  return bytes.count;
}

constexpr std::uint32_t kDead = 0;
constexpr std::uint32_t kRoot = 1;

// States with this many byte edges or more get a dense row of 256; fewer are searched in a short list.
constexpr std::uint8_t kDenseChildren = 8;

// The trie as it is built, before it is compiled to tables: children as sibling lists in flat arrays,
// so that building allocates per trie, not per node.
struct TrieNode {
  std::uint32_t firstChild = kDead, nextSibling = kDead;
  std::uint32_t dot = kDead;  // the node after a `.`
  std::uint32_t childCount = 0;
  std::uint32_t endCount = 0;  // literals that end here
  unsigned char label = 0;     // the byte on the edge from the parent
  bool afterDot = false;
};

// The character at position of a text known to be valid UTF-8.
text::DecodedCharacter characterOfValid(std::string_view text, std::size_t position) {
  const auto byte = static_cast<unsigned char>(text[position]);
  if (byte < 0x80) return {byte, 1};
  return *text::tryDecodeForward(text, position);
}

// The end of the run of ASCII word characters that begins at begin.
std::size_t wordRunEnd(std::string_view text, std::size_t begin) {
  std::size_t end = begin;
  while (text.size() - end >= blocks::kBlock) {
    const std::optional<std::uint32_t> word = blocks::asciiWordMask(text.data() + end);
    if (!word) break;
    const std::uint32_t others = ~*word & 0xFFFF;
    if (others != 0) return end + static_cast<unsigned>(std::countr_zero(others));
    end += blocks::kBlock;
  }
  while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80 &&
         kAsciiWord[static_cast<unsigned char>(text[end])]) {
    ++end;
  }
  return end;
}

// Word literals longer than this go to the trie with the mixed ones; no ordinary name is near it.
constexpr std::size_t kLongestWord = 64;

bool isWordLiteral(std::string_view literal) {
  return literal.size() <= kLongestWord && std::all_of(literal.begin(), literal.end(), [](char c) {
           const auto byte = static_cast<unsigned char>(c);
           return byte < 0x80 && kAsciiWord[byte];
         });
}

// A full-avalanche 64-bit mix (the finalizer of SplitMix64): every output bit depends on every input bit.
std::uint64_t avalanche(std::uint64_t value) {
  value ^= value >> 30;
  value *= 0xBF58476D1CE4E5B9ull;
  value ^= value >> 27;
  value *= 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

// A seed that differs from process to process (the clock, and where the loader put the code), so that
// no list of names can be made in advance whose keys crowd one stretch of the word table.
std::uint64_t processSeed() {
  static const std::uint64_t seed =
      avalanche(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&avalanche)));
  return seed;
}

// The key of a run of ASCII word characters: each byte with bit 0x20 set, which folds the letters and
// keeps the run's characters apart (digits keep their bytes, the underscore becomes 0x7F); hashed eight
// bytes at a time from a secret seed, and mixed in full at the end, since the table's slot is taken
// from the low bits.
std::uint64_t keyHash(const char* run, std::size_t length, std::uint64_t seed) {
  auto mix = [](std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
  };
  std::uint64_t hash = seed ^ length;
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, run + i, 8);
    hash = mix(hash, word | 0x2020202020202020ull);
  }
  if (i < length) {
    std::uint64_t word = 0;
    for (std::size_t k = 0; i + k < length; ++k) {
      word |= static_cast<std::uint64_t>(static_cast<unsigned char>(run[i + k]) | 0x20) << (8 * k);
    }
    hash = mix(hash, word);
  }
  return avalanche(hash);
}

bool keyEquals(std::string_view key, const char* run, std::size_t length) {
  if (key.size() != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (key[i] != static_cast<char>(run[i] | 0x20)) return false;
  }
  return true;
}

// A trie of literals, compiled to tables.
class Trie {
 public:
  struct State {
    std::uint32_t edges = 0;  // a short list: first index in edgeBytes_/edgeTargets_; a dense row: its number
    std::uint32_t dot = kDead;
    std::uint32_t first = 0, own = 0,
                  last = 0;       // literals in order: [first, own) end here, [own, last) below
    std::uint8_t childCount = 0;  // byte edges, kDenseChildren standing for that many or more
    std::uint8_t onlyLabel = 0;   // the byte of a lone edge, which leads to the next state
    bool afterDot = false;        // a `.` lies on the way here
  };

  // literals: (index in the set, text).
  explicit Trie(const std::vector<std::pair<std::uint32_t, std::string_view>>& literals);

  const State& state(std::uint32_t id) const { return states_[id]; }
  std::uint32_t literal(std::uint32_t orderIndex) const { return order_[orderIndex]; }
  bool canBegin(unsigned char asciiByte) const { return canBegin_[asciiByte]; }

  std::uint32_t step(std::uint32_t from, unsigned char byte) const {
    const State& state = states_[from];
    if (state.childCount == 1) return state.onlyLabel == byte ? from + 1 : kDead;
    if (state.childCount == 0) return kDead;
    if (state.childCount < kDenseChildren) {
      for (std::uint32_t i = state.edges, end = state.edges + state.childCount; i < end; ++i) {
        if (edgeBytes_[i] == byte) return edgeTargets_[i];
      }
      return kDead;
    }
    return denseRows_[static_cast<std::size_t>(state.edges) * 256 + byte];
  }

 private:
  std::vector<State> states_;  // 0 is the dead state, 1 the root
  std::vector<unsigned char> edgeBytes_;
  std::vector<std::uint32_t> edgeTargets_;
  std::vector<std::uint32_t> denseRows_;  // 256 targets per row
  std::vector<std::uint32_t> order_;      // literal indexes, depth first
  std::array<bool, 0x80> canBegin_{};     // an ASCII character with which some literal begins
};

Trie::Trie(const std::vector<std::pair<std::uint32_t, std::string_view>>& literals) {
  std::vector<TrieNode> nodes(2);
  std::vector<std::uint32_t> endOf(literals.size());
  auto child = [&nodes](std::uint32_t parent, unsigned char byte) {
    for (std::uint32_t c = nodes[parent].firstChild; c != kDead; c = nodes[c].nextSibling) {
      if (nodes[c].label == byte) return c;
    }
    const auto added = static_cast<std::uint32_t>(nodes.size());
    TrieNode& node = nodes.emplace_back();
    node.label = byte;
    node.afterDot = nodes[parent].afterDot;
    node.nextSibling = nodes[parent].firstChild;
    nodes[parent].firstChild = added;
    ++nodes[parent].childCount;
    return added;
  };
  for (std::size_t i = 0; i < literals.size(); ++i) {
    const std::string_view literal = literals[i].second;
    std::uint32_t state = kRoot;
    for (std::size_t position = 0; position < literal.size();) {
      const text::DecodedCharacter character = characterOfValid(literal, position);
      position += character.length;
      if (character.codePoint == '.') {
        if (nodes[state].dot == kDead) {
          nodes[state].dot = static_cast<std::uint32_t>(nodes.size());
          nodes.emplace_back().afterDot = true;
        }
        state = nodes[state].dot;
        continue;
      }
      unsigned char bytes[4];
      const std::size_t count = foldedBytes(character.codePoint, bytes);
      for (std::size_t k = 0; k < count; ++k) state = child(state, bytes[k]);
    }
    endOf[i] = state;
    ++nodes[state].endCount;
  }
  // The literals that end at each node, as one flat array.
  std::vector<std::uint32_t> endsStart(nodes.size() + 1, 0);
  for (std::size_t node = 0; node < nodes.size(); ++node)
    endsStart[node + 1] = endsStart[node] + nodes[node].endCount;
  std::vector<std::uint32_t> ends(literals.size());
  {
    std::vector<std::uint32_t> fill(endsStart.begin(), endsStart.end() - 1);
    for (std::size_t i = 0; i < literals.size(); ++i) ends[fill[endOf[i]]++] = literals[i].first;
  }

  // Number the states depth first, byte edges before the `.` edge, so that a state's first child comes
  // right after it (a chain of single edges, most of a trie, is then walked through adjacent memory) and
  // every subtree, with its literals, is a contiguous range.
  std::vector<std::uint32_t> idOf(nodes.size(), kDead);
  states_.resize(nodes.size());
  order_.reserve(literals.size());
  std::uint32_t nextId = kRoot;
  std::vector<std::pair<std::uint32_t, bool>> stack{{kRoot, false}};
  while (!stack.empty()) {
    const auto [node, leaving] = stack.back();
    stack.pop_back();
    if (leaving) {
      states_[idOf[node]].last = static_cast<std::uint32_t>(order_.size());
      continue;
    }
    const std::uint32_t id = idOf[node] = nextId++;
    State& state = states_[id];
    state.first = static_cast<std::uint32_t>(order_.size());
    order_.insert(order_.end(), ends.begin() + endsStart[node], ends.begin() + endsStart[node + 1]);
    state.own = static_cast<std::uint32_t>(order_.size());
    state.afterDot = nodes[node].afterDot;
    stack.push_back({node, true});
    if (nodes[node].dot != kDead) stack.push_back({nodes[node].dot, false});
    for (std::uint32_t c = nodes[node].firstChild; c != kDead; c = nodes[c].nextSibling)
      stack.push_back({c, false});
  }
  for (std::uint32_t node = kRoot; node < nodes.size(); ++node) {
    State& state = states_[idOf[node]];
    const TrieNode& built = nodes[node];
    if (built.dot != kDead) state.dot = idOf[built.dot];
    if (built.childCount == 1) {
      state.childCount = 1;
      state.onlyLabel = nodes[built.firstChild].label;
    } else if (built.childCount < kDenseChildren) {
      state.childCount = static_cast<std::uint8_t>(built.childCount);
      state.edges = static_cast<std::uint32_t>(edgeBytes_.size());
      for (std::uint32_t c = built.firstChild; c != kDead; c = nodes[c].nextSibling) {
        edgeBytes_.push_back(nodes[c].label);
        edgeTargets_.push_back(idOf[c]);
      }
    } else {
      state.childCount = kDenseChildren;
      state.edges = static_cast<std::uint32_t>(denseRows_.size() / 256);
      denseRows_.resize(denseRows_.size() + 256, kDead);
      for (std::uint32_t c = built.firstChild; c != kDead; c = nodes[c].nextSibling) {
        denseRows_[state.edges * 256 + nodes[c].label] = idOf[c];
      }
    }
  }
  for (unsigned byte = 0; byte < 0x80; ++byte) canBegin_[byte] = step(kRoot, kAsciiFold[byte]) != kDead;
}

// The word literals by their keys, in an open-addressing table, with a small bit filter in front that
// turns away most runs (keywords, columns that are no object) without touching the table. A lookup
// walks at most probeBound() slots: every key lies that close to its home slot. Should a set of names
// still crowd some stretch (against a seeded hash it would take luck, not craft), the table is built
// again with another seed and, after that, twice the room.
class WordTable {
 public:
  explicit WordTable(const std::vector<std::pair<std::uint32_t, std::string_view>>& literals) {
    std::size_t capacity = 16;
    while (capacity < 2 * literals.size()) capacity *= 2;
    std::uint64_t seed = processSeed();
    for (int attempt = 0;; ++attempt) {
      build(literals, capacity, seed);
      if (probeBound_ <= kLongestProbe || attempt == kMostAttempts) break;
      seed = avalanche(seed + 1);
      if (attempt % 2 == 1) capacity *= 2;
    }
  }

  // The most slots a lookup walks.
  std::size_t probeBound() const { return probeBound_; }

  // Whether some word literal begins with this folded ASCII character.
  bool canBegin(unsigned char folded) const { return canBegin_[folded]; }

  // The word literals that are the run, in any letter case.
  std::span<const std::uint32_t> find(const char* run, std::size_t length) const {
    const std::uint64_t hash = keyHash(run, length, seed_);
    if ((filter_[(hash >> kFilterShift) / 64] >> ((hash >> kFilterShift) % 64) & 1) == 0) return {};
    std::size_t at = hash & mask_;
    for (std::size_t walked = 0; walked < probeBound_ && slots_[at].keyLength != 0; ++walked) {
      const Slot& slot = slots_[at];
      if (slot.hash == hash && holds(slot, run, length)) {
        return {literals_.data() + slot.first, slot.last - slot.first};
      }
      at = (at + 1) & mask_;
    }
    return {};
  }

 private:
  // Far above what a good hash gives at half load (a handful), far below a crowded stretch.
  static constexpr std::size_t kLongestProbe = 40;
  static constexpr int kMostAttempts = 6;

  void build(const std::vector<std::pair<std::uint32_t, std::string_view>>& literals, std::size_t capacity,
             std::uint64_t seed) {
    seed_ = seed;
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    std::fill(filter_.begin(), filter_.end(), 0);
    keys_.clear();
    probeBound_ = 1;
    // Literals with one key form a group; its members are gathered by counting, not in a vector per
    // group, which cost an allocation per name. While building, a slot's first holds its group.
    std::vector<std::uint32_t> groupOf(literals.size());
    std::vector<std::uint32_t> groupSize;
    for (std::size_t i = 0; i < literals.size(); ++i) {
      const std::string_view literal = literals[i].second;
      const std::uint64_t hash = keyHash(literal.data(), literal.size(), seed_);
      filter_[(hash >> kFilterShift) / 64] |= std::uint64_t{1} << ((hash >> kFilterShift) % 64);
      std::size_t at = hash & mask_;
      std::size_t walked = 1;
      while (slots_[at].keyLength != 0 &&
             !(slots_[at].hash == hash && holds(slots_[at], literal.data(), literal.size()))) {
        at = (at + 1) & mask_;
        ++walked;
      }
      probeBound_ = std::max(probeBound_, walked);
      Slot& slot = slots_[at];
      if (slot.keyLength == 0) {
        slot = {hash, static_cast<std::uint32_t>(keys_.size()), static_cast<std::uint32_t>(groupSize.size()),
                0, static_cast<std::uint16_t>(literal.size())};
        for (char c : literal) keys_.push_back(static_cast<char>(c | 0x20));
        groupSize.push_back(0);
      }
      groupOf[i] = slot.first;
      ++groupSize[slot.first];
      canBegin_[kAsciiFold[static_cast<unsigned char>(literal.front())]] = true;
    }
    // Groups lie in literals_ in slot order, each with its members ascending.
    std::vector<std::uint32_t> fill(groupSize.size());
    std::uint32_t total = 0;
    for (Slot& slot : slots_) {
      if (slot.keyLength == 0) continue;
      const std::uint32_t group = slot.first;
      fill[group] = slot.first = total;
      total += groupSize[group];
      slot.last = total;
    }
    literals_.resize(total);
    for (std::size_t i = 0; i < literals.size(); ++i) literals_[fill[groupOf[i]]++] = literals[i].first;
  }

  static constexpr unsigned kFilterBits = 17;
  static constexpr unsigned kFilterShift = 64 - kFilterBits;
  // One key and its literals; everything a lookup needs but the key's bytes, which are in keys_.
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t keyOffset = 0;
    std::uint32_t first = 0, last = 0;  // in literals_
    std::uint16_t keyLength = 0;        // 0: empty (no literal is)
  };

  bool holds(const Slot& slot, const char* run, std::size_t length) const {
    return keyEquals(std::string_view(keys_).substr(slot.keyOffset, slot.keyLength), run, length);
  }

  std::vector<std::uint64_t> filter_ = std::vector<std::uint64_t>((std::size_t{1} << kFilterBits) / 64);
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::uint64_t seed_ = 0;
  std::size_t probeBound_ = 1;
  std::string keys_;
  std::vector<std::uint32_t> literals_;
  std::array<bool, 0x80> canBegin_{};
};

}  // namespace

struct LiteralSet::Tables {
  Trie mixed;  // the literals that are not word literals
  WordTable words;
};

bool LiteralSet::accepts(std::string_view literal) {
  if (literal.empty() || literal.front() == '.') return false;
  for (std::size_t position = 0; position < literal.size();) {
    if (static_cast<unsigned char>(literal[position]) < 0x80) {
      ++position;
      continue;
    }
    const std::optional<text::DecodedCharacter> decoded = text::tryDecodeForward(literal, position);
    if (!decoded) return false;
    position += decoded->length;
  }
  return true;
}

LiteralSet::LiteralSet(const std::vector<std::string>& literals)
    : LiteralSet(std::vector<std::string_view>(literals.begin(), literals.end())) {}

LiteralSet::LiteralSet(const std::vector<std::string_view>& literals) : literalCount_(literals.size()) {
  std::vector<std::pair<std::uint32_t, std::string_view>> mixed, words;
  for (std::uint32_t index = 0; index < literals.size(); ++index) {
    const std::string_view literal = literals[index];
    if (!accepts(literal)) throw std::invalid_argument("LiteralSet: not a literal: " + std::string(literal));
    (isWordLiteral(literal) ? words : mixed).emplace_back(index, literal);
  }
  tables_ = std::make_unique<const Tables>(Tables{Trie(mixed), WordTable(words)});
}

std::size_t LiteralSet::wordProbeBound() const {
  return tables_->words.probeBound();
}

LiteralSet::~LiteralSet() = default;
LiteralSet::LiteralSet(LiteralSet&&) noexcept = default;
LiteralSet& LiteralSet::operator=(LiteralSet&&) noexcept = default;

// One scan: the text, the sink, and the state sets that walks reuse.
struct LiteralSet::Walk {
  const Tables& tables;
  std::string_view text;
  LiteralHitSink& sink;
  std::vector<std::uint32_t> current, following;

  void report(const Trie& trie, std::uint32_t from, std::uint32_t to, std::size_t begin, std::size_t end,
              LiteralHitKind kind) {
    for (std::uint32_t i = from; i < to; ++i) {
      const std::uint32_t literal = trie.literal(i);
      if (sink.wants(literal)) sink.hit({literal, begin, end, kind});
    }
  }

  // The state after the folded character, from one state.
  static std::uint32_t stepCharacter(const Trie& trie, std::uint32_t state, const Character& character) {
    if (character.codePoint < 0x80) return trie.step(state, kAsciiFold[character.codePoint]);
    unsigned char bytes[4];
    const std::size_t count = foldedBytes(character.codePoint, bytes);
    for (std::size_t i = 0; i < count && state != kDead; ++i) state = trie.step(state, bytes[i]);
    return state;
  }

  // From a place whose character before does not decode: which literals' leading characters stand here.
  void leading(const Trie& trie, std::size_t begin, Character character) {
    std::uint32_t state = kRoot;
    std::size_t position = begin;
    while (true) {
      state = stepCharacter(trie, state, character);
      if (state == kDead) return;
      position += character.length;
      const Trie::State& reached = trie.state(state);
      report(trie, reached.first, reached.own, begin, begin, LiteralHitKind::undecodableBefore);
      if (reached.dot != kDead) {
        const Trie::State& dot = trie.state(reached.dot);
        report(trie, dot.first, dot.last, begin, begin, LiteralHitKind::undecodableBefore);
      }
      if (position == text.size()) return;
      character = characterAt(text, position);
      if (character.length == 0) return;
    }
  }

  // Reports what the states reached at position tell, given the character there (none at the end).
  void settle(const Trie& trie, const std::uint32_t* states, std::size_t count, std::size_t begin,
              std::size_t position, bool lastWord, bool atEnd, const Character& character) {
    const bool undecodable = !atEnd && character.length == 0;
    for (std::size_t i = 0; i < count; ++i) {
      const Trie::State& reached = trie.state(states[i]);
      if (undecodable) {
        report(trie, reached.first, reached.own, begin, position, LiteralHitKind::undecodableAt);
        // Past a `.` every literal through here decodes this character; before one, only those whose
        // `.` comes next do.
        if (reached.afterDot) {
          report(trie, reached.own, reached.last, begin, position, LiteralHitKind::undecodableAt);
        } else if (reached.dot != kDead) {
          const Trie::State& dot = trie.state(reached.dot);
          report(trie, dot.first, dot.last, begin, position, LiteralHitKind::undecodableAt);
        }
      } else if (reached.own != reached.first && (atEnd ? lastWord : lastWord != character.word)) {
        report(trie, reached.first, reached.own, begin, position, LiteralHitKind::wholeWord);
      }
    }
  }

  // From a place with a word boundary before it. While no `.` edge is in reach the walk has one state
  // and runs without the sets.
  void bounded(const Trie& trie, std::size_t begin, Character character) {
    std::uint32_t state = kRoot;
    std::size_t position = begin;
    while (trie.state(state).dot == kDead) {
      state = stepCharacter(trie, state, character);
      if (state == kDead) return;
      position += character.length;
      const bool lastWord = character.word;
      const bool atEnd = position == text.size();
      if (!atEnd) character = characterAt(text, position);
      settle(trie, &state, 1, begin, position, lastWord, atEnd, character);
      if (atEnd || character.length == 0) return;
    }
    current.assign(1, state);
    while (true) {
      const bool lineEnd = character.codePoint == '\r' || character.codePoint == '\n';
      following.clear();
      for (std::uint32_t from : current) {
        const std::uint32_t dot = trie.state(from).dot;
        if (dot != kDead && !lineEnd) following.push_back(dot);
        from = stepCharacter(trie, from, character);
        if (from != kDead) following.push_back(from);
      }
      if (following.empty()) return;
      current.swap(following);
      position += character.length;
      const bool lastWord = character.word;
      const bool atEnd = position == text.size();
      if (!atEnd) character = characterAt(text, position);
      settle(trie, current.data(), current.size(), begin, position, lastWord, atEnd, character);
      if (atEnd || character.length == 0) return;
    }
  }

  // At a word character: the word literals by lookups of the run of characters that fold to ASCII word
  // characters from here (a word literal can only be that run, or, after undecodable bytes, a prefix
  // of it); the rest by walking the mixed trie.
  void wordPlace(std::size_t begin, const Character& character, bool afterUndecodable) {
    // Mostly the run is plain ASCII and is its own key; otherwise its folding is collected.
    char folded[kLongestWord];
    std::size_t length = 0;
    std::size_t end = begin;
    if (character.codePoint < 0x80) {
      end = wordRunEnd(text, begin);
      length = end - begin;
      if (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) {
        std::memcpy(folded, text.data() + begin, std::min(length, kLongestWord));
      }
    }
    const char* key = text.data() + begin;
    Character after{};
    if (end < text.size()) after = characterAt(text, end);
    if (after.length > 1 || (end == begin && after.length > 0)) {
      key = folded;
      while (after.length > 0 && end < text.size()) {
        const char32_t fold = text::simpleFold(after.codePoint);
        if (fold >= 0x80 || !kAsciiWord[fold]) break;
        if (length < kLongestWord) folded[length] = static_cast<char>(fold);
        ++length;
        end += after.length;
        after = end < text.size() ? characterAt(text, end) : Character{};
      }
    }
    if (afterUndecodable) {
      // Any prefix of the run is a place for its literal, however long the run goes on.
      for (std::size_t prefix = 1; prefix <= std::min(length, kLongestWord); ++prefix) {
        for (std::uint32_t literal : tables.words.find(key, prefix)) {
          if (sink.wants(literal)) sink.hit({literal, begin, begin, LiteralHitKind::undecodableBefore});
        }
      }
    } else if (length <= kLongestWord) {
      const bool atEnd = end == text.size();
      const bool undecodable = !atEnd && after.length == 0;
      if (atEnd || undecodable || !after.word) {
        const LiteralHitKind kind = undecodable ? LiteralHitKind::undecodableAt : LiteralHitKind::wholeWord;
        for (std::uint32_t literal : tables.words.find(key, length)) {
          if (sink.wants(literal)) sink.hit({literal, begin, end, kind});
        }
      }
    }
    if (character.codePoint >= 0x80 ||
        tables.mixed.canBegin(static_cast<unsigned char>(character.codePoint))) {
      afterUndecodable ? leading(tables.mixed, begin, character) : bounded(tables.mixed, begin, character);
    }
  }

  // A place where the word class changes, or that follows bytes that do not decode.
  void place(std::size_t position, const Character& character, bool afterUndecodable) {
    if (character.codePoint < 0x80) {
      const auto byte = static_cast<unsigned char>(character.codePoint);
      if (!tables.mixed.canBegin(byte) && !tables.words.canBegin(kAsciiFold[byte])) return;
    }
    if (character.word) {
      wordPlace(position, character, afterUndecodable);
    } else if (afterUndecodable) {
      leading(tables.mixed, position, character);
    } else {
      bounded(tables.mixed, position, character);
    }
  }
};

void LiteralSet::scan(std::string_view text, LiteralHitSink& sink) const {
  scan(text, 0, text.size(), sink);
}

namespace {

// Every ASCII byte is a character of its own to the scan (no UTF-8 sequence holds one, and bytes that do
// not decode are passed one at a time), so at a bound, where a byte and the one before it are ASCII, the
// scan's state is known without reading from the start.
bool isRangeBound(std::string_view text, std::size_t position) {
  if (position == 0 || position == text.size()) return true;
  return position < text.size() && static_cast<unsigned char>(text[position - 1]) < 0x80 &&
         static_cast<unsigned char>(text[position]) < 0x80;
}

}  // namespace

std::size_t LiteralSet::rangeBound(std::string_view text, std::size_t position) {
  while (position < text.size() && !isRangeBound(text, position)) ++position;
  return std::min(position, text.size());
}

void LiteralSet::scan(std::string_view text, std::size_t begin, std::size_t end, LiteralHitSink& sink) const {
  if (begin > end || !isRangeBound(text, begin) || !isRangeBound(text, end)) {
    throw std::invalid_argument("LiteralSet: a scan range must lie between range bounds");
  }
  Walk walk{*tables_, text, sink, {}, {}};
  walk.current.reserve(16);
  walk.following.reserve(16);
  // At the start, false, so that it is a place exactly when the first character is a word one; at a bound
  // inside the text, the class of the ASCII character before it.
  bool previousWord = begin > 0 && kAsciiWord[static_cast<unsigned char>(text[begin - 1])];
  bool previousUndecodable = false;
  std::size_t position = begin;
  while (position < end) {
    // Sixteen ASCII bytes at a time: the places are where the word mask changes.
    if (!previousUndecodable && end - position >= blocks::kBlock) {
      if (const std::optional<std::uint32_t> word = blocks::asciiWordMask(text.data() + position)) {
        std::uint32_t changes = (*word ^ ((*word << 1) | (previousWord ? 1u : 0u))) & 0xFFFF;
        while (changes != 0) {
          const auto bit = static_cast<unsigned>(std::countr_zero(changes));
          changes &= changes - 1;
          const auto byte = static_cast<unsigned char>(text[position + bit]);
          walk.place(position + bit, Character{byte, 1, ((*word >> bit) & 1) != 0}, false);
        }
        previousWord = (*word >> 15) & 1;
        position += blocks::kBlock;
        continue;
      }
    }
    // Anything else, one character at a time, until the next block. No character runs past end, since
    // the byte before a bound is ASCII.
    const Character character = characterAt(text, position);
    if (character.length == 0) {
      previousUndecodable = true;
      ++position;
      continue;
    }
    if (previousUndecodable || character.word != previousWord)
      walk.place(position, character, previousUndecodable);
    previousWord = character.word;
    previousUndecodable = false;
    position += character.length;
  }
}

}  // namespace patterns
