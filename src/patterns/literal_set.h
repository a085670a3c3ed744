// Many literals searched for in one pass over a text, each as a whole word: for every literal, what the
// search for \b literal \b under "i" meets at each place where that search can begin (see the essay in
// literal_set.cpp). A literal's characters match by case-equivalence class; a `.` in it stands for any
// one character but CR and LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
  explicit LiteralSet(const std::vector<std::string_view>& literals);
  explicit LiteralSet(const std::vector<std::string>& literals);
  ~LiteralSet();
  LiteralSet(LiteralSet&&) noexcept;
  LiteralSet& operator=(LiteralSet&&) noexcept;

  std::size_t size() const { return literalCount_; }

  // The most slots of its word table that one lookup walks, whatever the names (they may have been
  // chosen to crowd a hash): the scan's cost per word in the text is bounded by it.
  std::size_t wordProbeBound() const;

  // Scans text once and reports to sink. Never raises for malformed text: it reports where a search
  // would raise, so that the caller decides whether that search is reached at all.
  void scan(std::string_view text, LiteralHitSink& sink) const;

  // The same for the places in [begin, end) alone: the hits of the walks that begin there (they read on
  // past end as far as they need), so that the parts of a long text can be scanned at once on several
  // threads and give together the hits of one scan. begin and end must be range bounds
  // (std::invalid_argument otherwise).
  void scan(std::string_view text, std::size_t begin, std::size_t end, LiteralHitSink& sink) const;

  // The first range bound at or after position (at most text.size()): 0, text.size(), and every place
  // where a byte and the one before it are ASCII.
  static std::size_t rangeBound(std::string_view text, std::size_t position);

 private:
  struct Tables;
  struct Walk;

  std::size_t literalCount_ = 0;
  std::unique_ptr<const Tables> tables_;
};

}  // namespace patterns
