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
// The scan looks for one character of the run, chosen as the rarest by a fixed table of byte
// frequencies among those whose offset from the start of the run does not depend on which members
// the characters before it take, with SSE2 on x86-64 (a plain loop elsewhere), and verifies the whole
// run around each hit.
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

  std::vector<Character> characters_;
  std::size_t anchorOffset_ = 0;  // bytes from the start of the run to the anchor character
  std::size_t minimumLength_ = 0;
  std::array<unsigned char, 4> needles_{};  // first bytes of the anchor character's members
  std::size_t needleCount_ = 0;
  std::array<bool, 256> isNeedle_{};
};

// The prefilter for a pattern whose tree begins (after an optional \b) with literal characters, the
// run ending at the first item that is not one (a literal repeated at least once still counts once);
// nothing for any other pattern.
std::unique_ptr<const LiteralPrefilter> literalPrefilterFor(const Node& root);

}  // namespace patterns
