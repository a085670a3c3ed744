// The literal prefilter: where in a subject a match can begin, found by scanning raw bytes.
//
// Contract. A LiteralPrefilter stands for a run of characters that every match of its pattern begins
// with (after an optional leading \b, which consumes nothing). find(text, from) reports the first place
// at or after `from` where the whole run occurs, each character as any member of its set (under "i" its
// case-equivalence class, whose members may differ in UTF-8 length: k, K and U+212A; s, S and U+017F).
// It promises no false negatives: no match of the pattern begins at a byte position that find skips.
// Every place it reports is a real occurrence of the run, so the matcher starting there never meets a
// malformed byte inside the run; whether a match begins there is the matcher's business.
//
// It reads bytes only and never decodes: a malformed sequence anywhere in the text is invisible to it.
// That is what lets a search pass over malformed text that stands nowhere near an occurrence. The
// matchers decode from a reported place on (subject.h states the exact rules).
//
// The scan looks for the rarest character of the run (by a fixed table of byte frequencies) among those
// whose offset from the start of the run does not depend on which members the characters before it
// take, 16 bytes at a time (byte_blocks.h: SSE2 on x86-64, a portable twin elsewhere), and verifies the
// whole run at each hit. When that character proves common in the text, it goes on looking for the two
// rarest at once, which rarely stand together where the run does not.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace patterns {

struct Node;

class LiteralPrefilter {
 public:
  // One set of alternatives per character of the run, in order; each of one to four members, as a
  // case-equivalence class has.
  explicit LiteralPrefilter(const std::vector<std::vector<char32_t>>& characters);

  // The first place at or after from where the run occurs, or std::string_view::npos.
  std::size_t find(std::string_view text, std::size_t from) const;

  // Characters in the run.
  std::size_t length() const { return characters_.size(); }

 private:
  struct Encoding {
    unsigned char bytes[4];
    std::uint8_t length;
  };
  struct Character {
    std::array<Encoding, 4> members;  // UTF-8 of each member
    std::uint8_t count;
  };

  // The length of the run's occurrence at place, or 0 when it does not occur there.
  std::size_t occurrenceAt(std::string_view text, std::size_t place) const;

  // A character of the run at a fixed offset, scanned for by the first bytes of its members.
  struct Anchor {
    std::size_t offset = 0;  // bytes from the start of the run
    std::array<unsigned char, 4> needles{};
    std::size_t needleCount = 0;
    std::array<bool, 256> isNeedle{};
  };

  std::size_t findWithOneAnchor(std::string_view text, std::size_t from) const;
  std::size_t findWithTwoAnchors(std::string_view text, std::size_t from) const;

  std::vector<Character> characters_;
  std::size_t minimumLength_ = 0;
  Anchor anchors_[2];  // the rarest first
  std::size_t anchorCount_ = 0;
  bool startWithTwoAnchors_ = false;
};

// The prefilter for a pattern whose tree begins (after an optional \b) with literal characters, the
// run ending at the first item that is not one (a literal repeated at least once still counts once);
// nothing for any other pattern.
std::unique_ptr<const LiteralPrefilter> literalPrefilterFor(const Node& root);

}  // namespace patterns
