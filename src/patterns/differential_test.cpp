// Every matcher against a plain recursive backtracker over the syntax tree, on random patterns and
// subjects from a small alphabet. The backtracker is the definition: it tries the ways of matching in
// priority order and takes the first that succeeds, refusing only an iteration of an unbounded
// repetition that takes nothing (which would otherwise loop for ever).
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "patterns/syntax.h"
#include "patterns/testing/backtracker.h"
#include "patterns/testing/matcher_variants.h"

namespace patterns {
namespace {

using testing_support::allVariants;
using testing_support::describe;
using testing_support::outcome;
using testing_support::ReferenceMatcher;

// Builds patterns by recursive descent: alternation, concatenation, quantified, atom, and back to
// alternation inside a group. One random engine serves patterns, flags and subjects alike, so
// adding or reordering a draw changes every case after it.
class PatternGenerator {
 public:
  explicit PatternGenerator(std::uint32_t seed) : random_(seed) {}

  std::string pattern() { return alternation(3); }

  // Up to eight pieces, possibly none. U+212A (Kelvin sign) and U+017F (long s) are multi-byte
  // characters that fold to k and s, so ignoring case can match text of another byte length.
  std::string subject() {
    static const char* const kPieces[] = {"a", "b", "k",  "K", "\xE2\x84\xAA",
                                          " ", "-", "\n", "s", "\xC5\xBF"};
    std::string text;
    const int length = pick(9);
    for (int i = 0; i < length; ++i) text += kPieces[pick(std::size(kPieces))];
    return text;
  }

  // Uniform over 0 to n - 1. n must be at least 1, as n - 1 would wrap round at 0.
  int pick(std::size_t n) {
    return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random_));
  }

 private:
  std::string alternation(int depth) {
    std::string text = concatenation(depth);
    while (pick(5) == 0) {
      text += '|';
      text += concatenation(depth);
    }
    return text;
  }

  // No items at all is a wanted outcome: it gives empty branches and empty groups, as in (|a).
  std::string concatenation(int depth) {
    std::string text;
    const int items = pick(4);
    for (int i = 0; i < items; ++i) text += quantified(depth);
    return text;
  }

  // Possessive quantifiers go only on items of one character, because the compiler builds their
  // notAhead test from a single instruction. No atom begins with a quantifier character, so a*
  // followed by the next item cannot turn into a possessive or lazy form by accident.
  std::string quantified(int depth) {
    static const char* const kQuantifiers[] = {"*",    "+",  "?",  "{2}", "{0,2}", "{1,3}",
                                               "{2,}", "*?", "+?", "??",  "{0,2}?"};
    static const char* const kPossessive[] = {"*+", "++", "?+", "{1,2}+", "{2,}+"};
    static const char* const kSingle[] = {"a", "k", "\xE2\x84\xAA", ".", "[ab]", "[^a]", "\\w", "\\s"};
    if (pick(12) == 0) {
      std::string text = kSingle[pick(std::size(kSingle))];
      text += kPossessive[pick(std::size(kPossessive))];
      return text;
    }
    std::string text = atom(depth);
    if (pick(3) == 0) text += kQuantifiers[pick(std::size(kQuantifiers))];
    return text;
  }

  // Each group lowers depth by one and depth 0 yields plain atoms only, which ends the recursion.
  // After a two-letter atom a quantifier binds to the last letter: ab* repeats b.
  std::string atom(int depth) {
    static const char* const kAtoms[] = {"a",    "b",    "k",     "K",   "\xE2\x84\xAA", "s",  ".",
                                         "[ab]", "[^a]", "[a-k]", "\\w", "\\W",          " ",  "-",
                                         "\\b",  "\\B",  "^",     "$",   "\\s",          "ab", "ka"};
    if (depth > 0 && pick(4) == 0) {
      std::string group = pick(2) == 0 ? "(" : "(?:";
      group += alternation(depth - 1);
      group += ')';
      return group;
    }
    return kAtoms[pick(std::size(kAtoms))];
  }

  std::mt19937 random_;
};

TEST(Differential, EveryMatcherAgreesWithABacktrackerOnRandomPatterns) {
  PatternGenerator generator(20261223);
  for (int round = 0; round < 4000; ++round) {
    const std::string text = generator.pattern();
    const std::string flags = generator.pick(2) == 0 ? "i" : "";
    // The text is parsed on its own for the reference, which walks the tree, while the variants
    // run the compiled program; a mistake in compiling therefore shows up as a difference.
    const Syntax syntax = parsePattern(text, flags);
    const Pattern pattern = compilePattern(text, flags);
    for (int s = 0; s < 8; ++s) {
      const std::string subject = generator.subject();
      const std::string expected = describe(ReferenceMatcher(syntax, subject).search(), subject);
      for (const auto& variant : allVariants()) {
        ASSERT_EQ(describe(variant.search(pattern, subject), subject), expected)
            << variant.name << " pattern " << testing::PrintToString(text) << " flags \"" << flags
            << "\" subject " << testing::PrintToString(subject);
      }
    }
  }
}

// On malformed subjects the matchers must raise the same failure, or give the same answer, as each
// other: the VM and the backtracker with the prefilter, and the two without it.
TEST(Differential, MatchersFailAlikeOnMalformedSubjects) {
  PatternGenerator generator(7);
  // In order: a byte UTF-8 never uses, a lone continuation byte, two sequences cut short, an
  // encoded surrogate and an overlong slash.
  static const char* const kBad[] = {"\xFF", "\x80", "\xC3", "\xE2\x84", "\xED\xA0\x80", "\xC0\xAF"};
  for (int round = 0; round < 3000; ++round) {
    const std::string text = generator.pattern();
    const Pattern pattern = compilePattern(text, "i");
    const Program& program = pattern.program();
    for (int s = 0; s < 6; ++s) {
      std::string subject = generator.subject();
      // A byte offset, the end included, so the insertion can also split a multi-byte character of
      // the subject.
      const std::size_t at = static_cast<std::size_t>(generator.pick(subject.size() + 1));
      subject.insert(at, kBad[generator.pick(std::size(kBad))]);
      // The search is called inside the function given to outcome, so that a failure while
      // decoding is raised there and can be compared like an answer.
      auto run = [&](auto search) { return outcome([&] { return describe(search(), subject); }); };
      const std::string vm = run([&] { return searchPikeVm(program, subject, program.prefilter.get()); });
      const std::string backtracker =
          run([&] { return searchBitState(program, subject, program.prefilter.get()); });
      ASSERT_EQ(vm, backtracker) << "pattern " << testing::PrintToString(text) << " subject "
                                 << testing::PrintToString(subject);
      // The pairs are not compared with each other: a prefilter skips start positions, so bad
      // bytes before its first place may go undecoded, while the search without it steps through
      // them and fails.
      ASSERT_EQ(run([&] { return searchPikeVm(program, subject, nullptr); }),
                run([&] { return searchBitState(program, subject, nullptr); }))
          << "pattern " << testing::PrintToString(text) << " subject " << testing::PrintToString(subject);
    }
  }
}

}  // namespace
}  // namespace patterns
