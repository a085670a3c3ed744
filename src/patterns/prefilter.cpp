// The literal prefilter's scan. See prefilter.h for the contract.
//
// The run's characters may take members of different byte lengths, so the byte offset of a character
// from the start of an occurrence is fixed only up to and including the first character whose members
// differ in length. The anchor is the rarest of those characters by a fixed table of byte frequencies
// (text and SQL: spaces and common lower-case letters are frequent, upper case, digits and punctuation
// less so, bytes above 0x7F rare). The scan looks for any first byte of the anchor's members, 16 bytes at
// a time with SSE2 where it is there, and verifies the whole run from anchor hit minus anchor offset.
// Hits come in ascending order and the offset is fixed, so the places are reported in ascending order.
// UTF-8 encodings are prefix-free, so at most one member of a character can match at a place and the
// verification never has to choose.
#include "patterns/prefilter.h"

#include <algorithm>
#include <cstring>

#include "patterns/syntax.h"
#include "patterns/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace patterns {
namespace {

// Rough frequency of each byte in source text and prose: higher is more common.
int byteFrequency(unsigned char byte) {
  static constexpr std::string_view kByFrequency = " etaoinsrhldcumfpgwybvkxjqz";
  if (byte >= 'A' && byte <= 'Z') {
    const std::size_t rank = kByFrequency.find(static_cast<char>(byte - 'A' + 'a'));
    return 60 - static_cast<int>(rank);  // upper case well below lower case
  }
  const std::size_t rank = kByFrequency.find(static_cast<char>(byte));
  if (rank != std::string_view::npos) return 200 - static_cast<int>(rank) * 4;
  if (byte == '\n' || byte == '\r' || byte == '\t' || byte == '.' || byte == ',' || byte == '(' ||
      byte == ')' || byte == '_' || byte == '=' || byte == ';') {
    return 90;
  }
  if (byte >= '0' && byte <= '9') return 70;
  if (byte < 0x80) return 30;
  return 10;
}

}  // namespace

LiteralPrefilter::LiteralPrefilter(const std::vector<std::vector<char32_t>>& characters) {
  characters_.reserve(characters.size());
  for (const auto& members : characters) {
    Character character{};
    for (char32_t member : members) {
      std::string encoding;
      appendUtf8(encoding, member);
      Encoding& slot = character.members[character.count++];
      std::memcpy(slot.bytes, encoding.data(), encoding.size());
      slot.length = static_cast<std::uint8_t>(encoding.size());
    }
    characters_.push_back(character);
  }
  // Candidates for the anchor: characters whose offset does not depend on earlier choices.
  std::size_t offset = 0;
  int bestScore = -1;
  for (const Character& character : characters_) {
    std::array<bool, 256> firstBytes{};
    std::size_t distinct = 0;
    int score = 0;
    for (std::size_t i = 0; i < character.count; ++i) {
      const unsigned char first = character.members[i].bytes[0];
      if (!firstBytes[first]) {
        firstBytes[first] = true;
        ++distinct;
        score += byteFrequency(first);
      }
    }
    if (bestScore < 0 || score < bestScore) {
      bestScore = score;
      anchorOffset_ = offset;
      isNeedle_ = firstBytes;
      needleCount_ = distinct;
    }
    std::size_t shortest = 4, longest = 0;
    for (std::size_t i = 0; i < character.count; ++i) {
      shortest = std::min<std::size_t>(shortest, character.members[i].length);
      longest = std::max<std::size_t>(longest, character.members[i].length);
    }
    if (shortest != longest) break;  // later offsets vary
    offset += shortest;
  }
  for (const Character& character : characters_) {
    std::size_t shortest = 4;
    for (std::size_t i = 0; i < character.count; ++i) {
      shortest = std::min<std::size_t>(shortest, character.members[i].length);
    }
    minimumLength_ += shortest;
  }
  std::size_t count = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (isNeedle_[byte] && count < needles_.size()) needles_[count++] = static_cast<unsigned char>(byte);
  }
}

std::size_t LiteralPrefilter::occurrenceAt(std::string_view text, std::size_t place) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = place;
  for (const Character& character : characters_) {
    bool found = false;
    for (std::size_t i = 0; i < character.count; ++i) {
      const Encoding& member = character.members[i];
      if (text.size() - at >= member.length && bytes[at] == member.bytes[0] &&
          std::memcmp(bytes + at + 1, member.bytes + 1, member.length - 1u) == 0) {
        at += member.length;
        found = true;
        break;
      }
    }
    if (!found) return 0;
  }
  return at - place;
}

std::size_t LiteralPrefilter::find(std::string_view text, std::size_t from) const {
  if (from > text.size() || text.size() - from < minimumLength_) return std::string_view::npos;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // occurrenceAt checks that the run fits before the end.
  std::size_t hit = from + anchorOffset_;
  const std::size_t end = text.size();
  auto verify = [&](std::size_t anchorAt) { return occurrenceAt(text, anchorAt - anchorOffset_) != 0; };
#if defined(__SSE2__)
  if (needleCount_ > 1 && needleCount_ <= 4) {
    __m128i needle[4];
    for (std::size_t i = 0; i < 4; ++i) {
      needle[i] = _mm_set1_epi8(static_cast<char>(needles_[i < needleCount_ ? i : 0]));
    }
    while (hit + 16 <= end) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + hit));
      __m128i equal = _mm_cmpeq_epi8(block, needle[0]);
      equal = _mm_or_si128(equal, _mm_cmpeq_epi8(block, needle[1]));
      equal = _mm_or_si128(equal, _mm_cmpeq_epi8(block, needle[2]));
      equal = _mm_or_si128(equal, _mm_cmpeq_epi8(block, needle[3]));
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(equal));
      while (mask != 0) {
        const std::size_t at = hit + static_cast<std::size_t>(__builtin_ctz(mask));
        if (verify(at)) return at - anchorOffset_;
        mask &= mask - 1;
      }
      hit += 16;
    }
  }
#endif
  if (needleCount_ == 1) {
    while (hit < end) {
      const void* found = std::memchr(bytes + hit, needles_[0], end - hit);
      if (found == nullptr) return std::string_view::npos;
      const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
      if (verify(at)) return at - anchorOffset_;
      hit = at + 1;
    }
    return std::string_view::npos;
  }
  for (; hit < end; ++hit) {
    if (isNeedle_[bytes[hit]] && verify(hit)) return hit - anchorOffset_;
  }
  return std::string_view::npos;
}

std::unique_ptr<const LiteralPrefilter> literalPrefilterFor(const Node& root) {
  std::vector<const Node*> items;
  if (root.kind == Node::Kind::concat) {
    for (const auto& child : root.children) items.push_back(child.get());
  } else {
    items.push_back(&root);
  }
  std::size_t first = 0;
  if (!items.empty() && items[0]->kind == Node::Kind::assertion &&
      items[0]->assertion == Assertion::wordBoundary) {
    first = 1;
  }
  std::vector<std::vector<char32_t>> characters;
  for (std::size_t i = first; i < items.size(); ++i) {
    if (items[i]->kind == Node::Kind::literal && items[i]->characters.size() <= 4) {
      characters.push_back(items[i]->characters);
      continue;
    }
    // A repeated literal taken at least once (C++, ab+c) begins with that literal once more.
    if (items[i]->kind == Node::Kind::repeat && items[i]->min >= 1 &&
        items[i]->children[0]->kind == Node::Kind::literal && items[i]->children[0]->characters.size() <= 4) {
      characters.push_back(items[i]->children[0]->characters);
    }
    break;
  }
  if (characters.empty()) return nullptr;
  return std::make_unique<const LiteralPrefilter>(characters);
}

}  // namespace patterns
