// Every matcher against a plain recursive backtracker over the syntax tree, on random patterns and
// subjects from a small alphabet. The backtracker is the definition: it tries the ways of matching in
// priority order and takes the first that succeeds, refusing only an iteration of an unbounded
// repetition that takes nothing (which would otherwise loop for ever).
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "patterns/matcher_variants_test.h"
#include "patterns/subject.h"
#include "patterns/syntax.h"

namespace patterns {
namespace {

using testing_support::allVariants;
using testing_support::describe;
using testing_support::outcome;

class ReferenceMatcher {
 public:
  ReferenceMatcher(const Syntax& syntax, std::string_view subject)
      : syntax_(syntax), text_(subject), captures_(2 * (syntax.groupCount + 1), kUnset) {}

  std::optional<MatchResult> search() {
    for (std::size_t start = 0;; start += characterAt(text_, start).length) {
      std::fill(captures_.begin(), captures_.end(), kUnset);
      const bool found = match(*syntax_.root, start, [&](std::size_t end) {
        captures_[0] = start;
        captures_[1] = end;
        return true;
      });
      if (found) {
        MatchResult result;
        for (std::size_t g = 0; g < captures_.size() / 2; ++g) {
          Span span;
          if (captures_[2 * g] != kUnset) span = {captures_[2 * g], captures_[2 * g + 1], true};
          result.groups.push_back(span);
        }
        return result;
      }
      if (start == text_.size()) return std::nullopt;
    }
  }

 private:
  using Continuation = std::function<bool(std::size_t)>;
  static constexpr std::size_t kUnset = static_cast<std::size_t>(-1);

  bool wordBefore(std::size_t p) const { return p > 0 && isWord(characterBefore(text_, p).codePoint); }
  bool wordAt(std::size_t p) const { return p < text_.size() && isWord(characterAt(text_, p).codePoint); }

  bool oneCharacter(std::size_t p, const std::function<bool(char32_t)>& accepts, const Continuation& next) {
    if (p == text_.size()) return false;
    const DecodedCharacter c = characterAt(text_, p);
    return accepts(c.codePoint) && next(p + c.length);
  }

  bool match(const Node& node, std::size_t p, const Continuation& next) {
    switch (node.kind) {
      case Node::Kind::empty:
        return next(p);
      case Node::Kind::literal:
        return oneCharacter(
            p,
            [&](char32_t c) {
              return std::find(node.characters.begin(), node.characters.end(), c) != node.characters.end();
            },
            next);
      case Node::Kind::charClass:
        return oneCharacter(
            p, [&](char32_t c) { return node.charClass.contains(c); }, next);
      case Node::Kind::anyButLineEnd:
        return oneCharacter(
            p, [](char32_t c) { return c != '\n' && c != '\r'; }, next);
      case Node::Kind::assertion: {
        bool holds = false;
        switch (node.assertion) {
          case Assertion::beginText:
            holds = p == 0;
            break;
          case Assertion::endText:
            holds = p == text_.size();
            break;
          case Assertion::endTextOrFinalLine:
            holds = p == text_.size() || (p + 1 == text_.size() && text_[p] == '\n');
            break;
          case Assertion::wordBoundary:
            holds = wordBefore(p) != wordAt(p);
            break;
          case Assertion::notWordBoundary:
            holds = wordBefore(p) == wordAt(p);
            break;
        }
        return holds && next(p);
      }
      case Node::Kind::concat:
        return concat(node, 0, p, next);
      case Node::Kind::alternate:
        for (const auto& child : node.children) {
          if (match(*child, p, next)) return true;
        }
        return false;
      case Node::Kind::capture: {
        const std::size_t slot = 2 * static_cast<std::size_t>(node.group);
        return match(*node.children[0], p, [&, p](std::size_t end) {
          const std::size_t oldBegin = captures_[slot], oldEnd = captures_[slot + 1];
          captures_[slot] = p;
          captures_[slot + 1] = end;
          if (next(end)) return true;
          captures_[slot] = oldBegin;
          captures_[slot + 1] = oldEnd;
          return false;
        });
      }
      case Node::Kind::repeat:
        return repeat(node, 0, p, next);
    }
    return false;
  }

  bool concat(const Node& node, std::size_t index, std::size_t p, const Continuation& next) {
    if (index == node.children.size()) return next(p);
    return match(*node.children[index], p,
                 [&, index](std::size_t q) { return concat(node, index + 1, q, next); });
  }

  bool repeat(const Node& node, int count, std::size_t p, const Continuation& next) {
    const Node& body = *node.children[0];
    if (node.possessive) {
      // The longest run up to the maximum, and nothing shorter.
      std::size_t q = p;
      int taken = 0;
      while ((node.max < 0 || taken < node.max) && match(body, q, [&](std::size_t after) {
               q = after;
               return true;
             })) {
        ++taken;
      }
      return taken >= node.min && next(q);
    }
    if (count < node.min) {
      return match(body, p, [&, count](std::size_t q) { return repeat(node, count + 1, q, next); });
    }
    if (node.max >= 0 && count >= node.max) return next(p);
    const bool unbounded = node.max < 0;
    auto iterate = [&] {
      return match(body, p, [&, count, p](std::size_t q) {
        if (unbounded && q == p) return false;
        return repeat(node, count + 1, q, next);
      });
    };
    if (node.greedy) return iterate() || next(p);
    return next(p) || iterate();
  }

  const Syntax& syntax_;
  std::string_view text_;
  std::vector<std::size_t> captures_;
};

class PatternGenerator {
 public:
  explicit PatternGenerator(std::uint32_t seed) : random_(seed) {}

  std::string pattern() { return alternation(3); }

  std::string subject() {
    static const char* const kPieces[] = {"a", "b", "k",  "K", "\xE2\x84\xAA",
                                          " ", "-", "\n", "s", "\xC5\xBF"};
    std::string text;
    const int length = pick(9);
    for (int i = 0; i < length; ++i) text += kPieces[pick(std::size(kPieces))];
    return text;
  }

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

  std::string concatenation(int depth) {
    std::string text;
    const int items = pick(4);
    for (int i = 0; i < items; ++i) text += quantified(depth);
    return text;
  }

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
  static const char* const kBad[] = {"\xFF", "\x80", "\xC3", "\xE2\x84", "\xED\xA0\x80", "\xC0\xAF"};
  for (int round = 0; round < 3000; ++round) {
    const std::string text = generator.pattern();
    const Pattern pattern = compilePattern(text, "i");
    const Program& program = pattern.program();
    for (int s = 0; s < 6; ++s) {
      std::string subject = generator.subject();
      const std::size_t at = static_cast<std::size_t>(generator.pick(subject.size() + 1));
      subject.insert(at, kBad[generator.pick(std::size(kBad))]);
      auto run = [&](auto search) { return outcome([&] { return describe(search(), subject); }); };
      const std::string vm = run([&] { return searchPikeVm(program, subject, program.prefilter.get()); });
      const std::string backtracker =
          run([&] { return searchBitState(program, subject, program.prefilter.get()); });
      ASSERT_EQ(vm, backtracker) << "pattern " << testing::PrintToString(text) << " subject "
                                 << testing::PrintToString(subject);
      ASSERT_EQ(run([&] { return searchPikeVm(program, subject, nullptr); }),
                run([&] { return searchBitState(program, subject, nullptr); }))
          << "pattern " << testing::PrintToString(text) << " subject " << testing::PrintToString(subject);
    }
  }
}

}  // namespace
}  // namespace patterns
