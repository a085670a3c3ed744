// Many literals searched for in one pass over a text, each as a whole word: for every literal, what the
// search for \b literal \b under "i" meets at each place where that search can begin (see the essay in
// literal_set.cpp). A literal's characters match by case-equivalence class; a `.` in it stands for any
// one character but CR and LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace patterns {

enum class LiteralHitKind : std::uint8_t {
  // [begin, end) holds the literal, with a word boundary before and after it: a match.
  wholeWord,
  // The literal's leading characters (all of it up to its first `.`) stand at begin, and the character
  // that ends at begin does not decode: decodeBackward(text, begin) raises.
  undecodableBefore,
  // The search for the literal from begin, which has a word boundary before it, has to decode the
  // character at end (inside the literal after a `.`, or the one after the literal) and cannot:
  // decodeForward(text, end) raises.
  undecodableAt,
};

struct LiteralHit {
  std::size_t literal = 0;  // index in the set
  std::size_t begin = 0;
  std::size_t end = 0;
  LiteralHitKind kind = LiteralHitKind::wholeWord;
};

// Receives the hits of one scan. For each literal they come in ascending order of begin, at most one per
// begin; hits of different literals interleave in no promised order.
class LiteralHitSink {
 public:
  virtual ~LiteralHitSink() = default;
  // False when no more hits of the literal are wanted in this text (a first hit decides); the scan then
  // spends no more work on it.
  virtual bool wants(std::size_t literal) = 0;
  virtual void hit(const LiteralHit& hit) = 0;
};

class LiteralSet {
 public:
  // Whether text can be a member: non-empty, valid UTF-8, not beginning with `.`.
  static bool accepts(std::string_view literal);

  // Builds the automaton once; every literal must be accepted (std::invalid_argument otherwise).
  explicit LiteralSet(const std::vector<std::string>& literals);

  std::size_t size() const { return literalCount_; }

  // Scans text once and reports to sink. Never raises for malformed text: it reports where a search
  // would raise, so that the caller decides whether that search is reached at all.
  void scan(std::string_view text, LiteralHitSink& sink) const;

 private:
  struct Walk;

  std::uint32_t step(std::uint32_t state, unsigned char byte) const {
    return next_[static_cast<std::size_t>(state) * classCount_ + byteClass_[byte]];
  }

  std::size_t literalCount_ = 0;
  std::size_t classCount_ = 0;
  unsigned char byteClass_[256] = {};
  // Per state (0 is the dead state, 1 the root): byte transitions, the state after a `.`, whether the
  // state lies after a `.` of its literals, and its literals as a range of order_: [first_, own_) end
  // here, [own_, last_) further down.
  std::vector<std::uint32_t> next_;
  std::vector<std::uint32_t> dot_;
  std::vector<bool> afterDot_;
  std::vector<std::uint32_t> first_, own_, last_;
  std::vector<std::uint32_t> order_;  // literal indexes, depth first
};

}  // namespace patterns
