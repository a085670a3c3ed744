// The literal prefilter's scan. See prefilter.h for the contract.
//
// The run's characters may take members of different byte lengths, so the byte offset of a character
// from the start of an occurrence is fixed only up to and including the first character whose members
// differ in length. The anchors are the two rarest of those characters by a fixed table of byte
// frequencies (text and SQL: spaces and common lower-case letters are frequent, upper case, digits and
// punctuation less so, bytes above 0x7F rare). The scan first looks for the rarest alone (memchr when it
// has a single first byte, else compares of 16 bytes at a time, byte_blocks.h) and verifies the run at each
// hit. When more than one hit in 256 bytes turns out false, it goes on with both anchors: for 16 consecutive
// places at a time it compares the bytes at both offsets with the first bytes of their members and
// verifies only where both agree, which is rare even when each alone is not. Places are tried in
// ascending order, so they are reported in ascending order.
// UTF-8 encodings are prefix-free, so at most one member of a character can match at a place and the
// verification never has to choose.
#include "patterns/prefilter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "patterns/byte_blocks.h"
#include "patterns/syntax.h"
#include "text/utf8.h"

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

// A character whose members' first bytes score above this is too common to scan for alone: any lower-
// case letter more common than b, k or v, with its upper case.
constexpr int kCommonScore = 160;

}  // namespace

LiteralPrefilter::LiteralPrefilter(const std::vector<std::vector<char32_t>>& characters) {
  characters_.reserve(characters.size());
  for (const auto& members : characters) {
    Character character{};
    for (char32_t member : members) {
      std::string encoding;
      text::appendUtf8(encoding, member);
      Encoding& slot = character.members[character.count++];
      std::memcpy(slot.bytes, encoding.data(), encoding.size());
      slot.length = static_cast<std::uint8_t>(encoding.size());
    }
    characters_.push_back(character);
  }
  // Candidates for the anchors: characters whose offset does not depend on earlier choices.
  struct Candidate {
    int score;
    Anchor anchor;
  };
  std::vector<Candidate> candidates;
  std::size_t offset = 0;
  for (const Character& character : characters_) {
    Candidate candidate{0, {}};
    candidate.anchor.offset = offset;
    for (std::size_t i = 0; i < character.count; ++i) {
      const unsigned char first = character.members[i].bytes[0];
      if (!candidate.anchor.isNeedle[first]) {
        candidate.anchor.isNeedle[first] = true;
        candidate.anchor.needles[candidate.anchor.needleCount++] = first;
        candidate.score += byteFrequency(first);
      }
    }
    candidates.push_back(candidate);
    std::size_t shortest = 4, longest = 0;
    for (std::size_t i = 0; i < character.count; ++i) {
      shortest = std::min<std::size_t>(shortest, character.members[i].length);
      longest = std::max<std::size_t>(longest, character.members[i].length);
    }
    if (shortest != longest) break;  // later offsets vary
    offset += shortest;
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
  anchorCount_ = std::min<std::size_t>(candidates.size(), 2);
  for (std::size_t i = 0; i < anchorCount_; ++i) anchors_[i] = candidates[i].anchor;
  // Even the rarest is a common letter (d, e, s, ... in either case): both from the start.
  startWithTwoAnchors_ = anchorCount_ == 2 && candidates[0].score > kCommonScore;
  for (const Character& character : characters_) {
    std::size_t shortest = 4;
    for (std::size_t i = 0; i < character.count; ++i) {
      shortest = std::min<std::size_t>(shortest, character.members[i].length);
    }
    minimumLength_ += shortest;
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
          (member.length == 1 ||
           std::equal(member.bytes + 1, member.bytes + member.length, bytes + at + 1))) {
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
  return startWithTwoAnchors_ ? findWithTwoAnchors(text, from) : findWithOneAnchor(text, from);
}

std::size_t LiteralPrefilter::findWithTwoAnchors(std::string_view text, std::size_t from) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const Anchor& first = anchors_[0];
  const Anchor& second = anchors_[1];
  // No occurrence starts after lastStart; every anchor of one that starts there lies inside the text.
  const std::size_t lastStart = text.size() - minimumLength_;
  std::size_t place = from;
  const blocks::Needles firstNeedles(first.needles, first.needleCount);
  const blocks::Needles secondNeedles(second.needles, second.needleCount);
  const std::size_t reach = std::max(first.offset, second.offset) + blocks::kBlock;
  while (place <= lastStart && place + reach <= text.size()) {
    std::uint32_t mask = firstNeedles.matching(bytes + place + first.offset) &
                         secondNeedles.matching(bytes + place + second.offset);
    while (mask != 0) {
      const std::size_t at = place + static_cast<std::size_t>(std::countr_zero(mask));
      if (at > lastStart) return std::string_view::npos;
      if (occurrenceAt(text, at) != 0) return at;
      mask &= mask - 1;
    }
    place += blocks::kBlock;
  }
  for (; place <= lastStart; ++place) {
    if (first.isNeedle[bytes[place + first.offset]] && second.isNeedle[bytes[place + second.offset]] &&
        occurrenceAt(text, place) != 0) {
      return place;
    }
  }
  return std::string_view::npos;
}

std::size_t LiteralPrefilter::findWithOneAnchor(std::string_view text, std::size_t from) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const Anchor& anchor = anchors_[0];
  // occurrenceAt checks that the run fits before the end.
  std::size_t hit = from + anchor.offset;
  const std::size_t end = text.size();
  // When the rarest character alone proves common here, the rest of the text is scanned for two.
  std::size_t misses = 0;
  auto verify = [&](std::size_t anchorAt) {
    if (occurrenceAt(text, anchorAt - anchor.offset) != 0) return true;
    ++misses;
    return false;
  };
  auto tooManyMisses = [&] { return anchorCount_ == 2 && misses > 8 && misses * 256 > hit - from; };
  if (anchor.needleCount == 1) {
    while (hit < end) {
      if (tooManyMisses()) return findWithTwoAnchors(text, hit - anchor.offset);
      const void* found = std::memchr(bytes + hit, anchor.needles[0], end - hit);
      if (found == nullptr) return std::string_view::npos;
      const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
      if (verify(at)) return at - anchor.offset;
      hit = at + 1;
    }
    return std::string_view::npos;
  }
  const blocks::Needles needles(anchor.needles, anchor.needleCount);
  while (hit + blocks::kBlock <= end) {
    if (tooManyMisses()) return findWithTwoAnchors(text, hit - anchor.offset);
    std::uint32_t mask = needles.matching(bytes + hit);
    while (mask != 0) {
      const std::size_t at = hit + static_cast<std::size_t>(std::countr_zero(mask));
      if (verify(at)) return at - anchor.offset;
      mask &= mask - 1;
    }
    hit += blocks::kBlock;
  }
  for (; hit < end; ++hit) {
    if (anchor.isNeedle[bytes[hit]] && verify(hit)) return hit - anchor.offset;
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
