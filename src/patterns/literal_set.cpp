// The literal set: one pass over a text for many whole-word literals.
//
// What it must reproduce. Searching a text for \b literal \b with the pattern engine first looks, in
// raw bytes, for the places where the literal's leading characters (all of it up to its first `.`)
// occur, each character as any member of its case-equivalence class; at such a place it decodes the
// character before (for the \b), and only where that gives a word boundary does it decode on: every
// character after the first `.`, then the character after the literal for the closing \b. So, for one
// literal, the places decide in order of position: a place whose character before does not decode fails
// the search; a place with no boundary before it decides nothing; after a boundary, a character that
// does not decode fails it, a character that does not fit ends that place, and a boundary after the
// literal is a match.
//
// Where places can decide. A place with a boundary before it, or with undecodable bytes before it, has a
// change of word class (or of decodability) between its first character and the one before. Every
// other place decides nothing: its character before decodes and gives no boundary. So the scan walks
// the text one character at a time (ASCII by table, anything else with a lenient decoder that passes
// over bytes that do not decode, one byte at a time), and only where the class changes does it look
// for literals at all. In source text that is once per word start and once per word end, and at word
// ends only literals that begin with a character that is no word character can be found, so the
// root's transition turns most of those places away at once.
//
// The automaton. A trie of the literals' case-folded characters, in UTF-8 bytes, compiled to a dense
// table over byte classes. A `.` is an edge of its own, taken by any character but CR and LF; a state
// may have both a `.` edge and byte edges, so a walk keeps a small set of states (one per way the text
// so far fits a literal prefix, so at most one per literal). No failure links are needed: walks are
// anchored at the places above, which are few, and each lasts only while some literal prefix fits.
// Each state knows its literals as a range of a depth-first order, which gives at once all literals that
// pass through a state when the character after it does not decode. Text is folded as it is walked:
// ASCII by table, anything else by simpleFold, so classes that mix UTF-8 lengths (k, K and U+212A; s,
// S and U+017F; the Greek sigmas) need nothing special, and positions stay raw byte offsets throughout.
//
// Guarantees. Time linear in the text plus the length of the walks, and a walk never outlasts the
// longest literal prefix that fits. No allocation in a scan beyond the walk's state sets. The scan
// never raises; it tells where a search would.
#include "patterns/literal_set.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <stdexcept>

#include "patterns/unicode.h"
#include "patterns/utf8.h"

namespace patterns {
namespace {

// decodeForward's verdict without raising: the character at position, or nothing where it would raise.
std::optional<DecodedCharacter> decodeIfValid(std::string_view text, std::size_t position) {
  const auto lead = static_cast<unsigned char>(text[position]);
  if (lead < 0x80) return DecodedCharacter{lead, 1};
  std::size_t length;
  char32_t value;
  if (lead >= 0xC0 && lead < 0xE0) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF8) {
    length = 4;
    value = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (text.size() - position < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[position + i]);
    if (!isContinuationByte(next)) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
    return std::nullopt;
  return DecodedCharacter{value, length};
}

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

Character characterAt(std::string_view text, std::size_t position) {
  const auto byte = static_cast<unsigned char>(text[position]);
  if (byte < 0x80) return {byte, 1, kAsciiWord[byte]};
  const std::optional<DecodedCharacter> decoded = decodeIfValid(text, position);
  if (!decoded) return {};
  return {decoded->codePoint, static_cast<std::uint8_t>(decoded->length),
          isWordCharacter(decoded->codePoint)};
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
  appendUtf8(bytes, simpleFold(codePoint));
  return bytes.count;
}

constexpr std::uint32_t kDead = 0;
constexpr std::uint32_t kRoot = 1;

// The trie as it is built, before it is compiled to tables.
struct TrieNode {
  std::map<unsigned char, std::uint32_t> children;
  std::uint32_t dot = kDead;
  bool afterDot = false;
  std::vector<std::uint32_t> ends;
};

}  // namespace

bool LiteralSet::accepts(std::string_view literal) {
  if (literal.empty() || literal.front() == '.') return false;
  for (std::size_t position = 0; position < literal.size();) {
    const std::optional<DecodedCharacter> decoded = decodeIfValid(literal, position);
    if (!decoded) return false;
    position += decoded->length;
  }
  return true;
}

LiteralSet::LiteralSet(const std::vector<std::string>& literals) : literalCount_(literals.size()) {
  std::vector<TrieNode> nodes(2);
  for (std::uint32_t index = 0; index < literals.size(); ++index) {
    const std::string& literal = literals[index];
    if (!accepts(literal)) throw std::invalid_argument("LiteralSet: not a literal: " + literal);
    std::uint32_t state = kRoot;
    for (std::size_t position = 0; position < literal.size();) {
      const DecodedCharacter character = *decodeIfValid(literal, position);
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
      for (std::size_t i = 0; i < count; ++i) {
        const auto [child, added] = nodes[state].children.try_emplace(bytes[i], nodes.size());
        if (added) nodes.emplace_back().afterDot = nodes[state].afterDot;
        state = child->second;
      }
    }
    nodes[state].ends.push_back(index);
  }

  // Bytes that no edge carries share class 0, whose column is all dead.
  classCount_ = 1;
  for (const TrieNode& node : nodes) {
    for (const auto& [byte, child] : node.children) {
      if (byteClass_[byte] == 0) byteClass_[byte] = static_cast<unsigned char>(classCount_++);
    }
  }
  next_.assign(nodes.size() * classCount_, kDead);
  dot_.resize(nodes.size());
  afterDot_.resize(nodes.size());
  first_.resize(nodes.size());
  own_.resize(nodes.size());
  last_.resize(nodes.size());
  for (std::size_t state = 0; state < nodes.size(); ++state) {
    for (const auto& [byte, child] : nodes[state].children)
      next_[state * classCount_ + byteClass_[byte]] = child;
    dot_[state] = nodes[state].dot;
    afterDot_[state] = nodes[state].afterDot;
  }

  // Depth-first numbering, iterative so that a long literal cannot exhaust the stack.
  order_.reserve(literals.size());
  std::vector<std::pair<std::uint32_t, bool>> stack{{kRoot, false}};
  while (!stack.empty()) {
    const auto [state, leaving] = stack.back();
    stack.pop_back();
    if (leaving) {
      last_[state] = static_cast<std::uint32_t>(order_.size());
      continue;
    }
    first_[state] = static_cast<std::uint32_t>(order_.size());
    order_.insert(order_.end(), nodes[state].ends.begin(), nodes[state].ends.end());
    own_[state] = static_cast<std::uint32_t>(order_.size());
    stack.push_back({state, true});
    if (nodes[state].dot != kDead) stack.push_back({nodes[state].dot, false});
    for (const auto& [byte, child] : nodes[state].children) stack.push_back({child, false});
  }
}

// The state sets of one walk, kept across walks of a scan so that a scan allocates only at its start.
struct LiteralSet::Walk {
  std::vector<std::uint32_t> current, following;
};

void LiteralSet::scan(std::string_view text, LiteralHitSink& sink) const {
  Walk walk;
  auto report = [&](std::uint32_t from, std::uint32_t to, std::size_t begin, std::size_t end,
                    LiteralHitKind kind) {
    for (std::uint32_t i = from; i < to; ++i) {
      const std::uint32_t literal = order_[i];
      if (sink.wants(literal)) sink.hit({literal, begin, end, kind});
    }
  };

  // From a place whose character before does not decode: which literals' leading characters stand here.
  auto walkLeading = [&](std::size_t begin, Character character) {
    std::uint32_t state = kRoot;
    std::size_t position = begin;
    while (true) {
      unsigned char bytes[4];
      const std::size_t count = foldedBytes(character.codePoint, bytes);
      for (std::size_t i = 0; i < count && state != kDead; ++i) state = step(state, bytes[i]);
      if (state == kDead) return;
      position += character.length;
      report(first_[state], own_[state], begin, begin, LiteralHitKind::undecodableBefore);
      if (dot_[state] != kDead) {
        report(first_[dot_[state]], last_[dot_[state]], begin, begin, LiteralHitKind::undecodableBefore);
      }
      if (position == text.size()) return;
      character = characterAt(text, position);
      if (character.length == 0) return;
    }
  };

  // From a place with a word boundary before it.
  auto walkBounded = [&](std::size_t begin, Character character) {
    walk.current.assign(1, kRoot);
    std::size_t position = begin;
    while (true) {
      unsigned char bytes[4];
      const std::size_t count = foldedBytes(character.codePoint, bytes);
      const bool lineEnd = character.codePoint == '\r' || character.codePoint == '\n';
      walk.following.clear();
      for (std::uint32_t state : walk.current) {
        if (dot_[state] != kDead && !lineEnd) walk.following.push_back(dot_[state]);
        for (std::size_t i = 0; i < count && state != kDead; ++i) state = step(state, bytes[i]);
        if (state != kDead) walk.following.push_back(state);
      }
      if (walk.following.empty()) return;
      walk.current.swap(walk.following);
      position += character.length;
      const bool lastWord = character.word;
      const bool atEnd = position == text.size();
      if (!atEnd) character = characterAt(text, position);
      const bool undecodable = !atEnd && character.length == 0;
      for (std::uint32_t state : walk.current) {
        if (undecodable) {
          report(first_[state], own_[state], begin, position, LiteralHitKind::undecodableAt);
          // Past a `.` every literal through here decodes this character; before one, only those whose
          // `.` comes next do.
          if (afterDot_[state]) {
            report(own_[state], last_[state], begin, position, LiteralHitKind::undecodableAt);
          } else if (dot_[state] != kDead) {
            report(first_[dot_[state]], last_[dot_[state]], begin, position, LiteralHitKind::undecodableAt);
          }
        } else if (atEnd ? lastWord : lastWord != character.word) {
          report(first_[state], own_[state], begin, position, LiteralHitKind::wholeWord);
        }
      }
      if (atEnd || undecodable) return;
    }
  };

  bool previousWord = false;  // so that the start is a place exactly when the first character is a word one
  bool previousUndecodable = false;
  for (std::size_t position = 0; position < text.size();) {
    const Character character = characterAt(text, position);
    if (character.length == 0) {
      previousUndecodable = true;
      ++position;
      continue;
    }
    // The root's row turns most places away before a walk begins.
    if ((previousUndecodable || character.word != previousWord) &&
        (character.codePoint >= 0x80 || step(kRoot, kAsciiFold[character.codePoint]) != kDead)) {
      if (previousUndecodable) {
        walkLeading(position, character);
      } else {
        walkBounded(position, character);
      }
    }
    previousWord = character.word;
    previousUndecodable = false;
    position += character.length;
  }
}

}  // namespace patterns
