// The parsed form of a pattern: a tree of nodes, case folding already applied. Internal to the engine;
// the compiler turns it into a program and the prefilter reads its literal beginning.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace patterns {

// A set of code points as sorted, disjoint, non-adjacent ranges, with the Unicode properties a class
// may name (\w \d \s and their negations) kept as predicates rather than expanded into ranges.
struct CharClass {
  struct Range {
    char32_t first;
    char32_t last;
  };
  std::vector<Range> ranges;
  bool word = false, notWord = false;
  bool digit = false, notDigit = false;
  bool space = false, notSpace = false;
  bool negated = false;

  bool contains(char32_t codePoint) const;
};

enum class Assertion : unsigned char {
  beginText,           // ^ \A
  endText,             // \z
  endTextOrFinalLine,  // $ \Z: the end, or before a line feed that ends the text
  wordBoundary,        // \b
  notWordBoundary,     // \B
};

struct Node {
  enum class Kind : unsigned char {
    empty,
    literal,
    charClass,
    anyButLineEnd,
    assertion,
    concat,
    alternate,
    repeat,
    capture
  };
  Kind kind = Kind::empty;
  // literal: the characters it matches (its case-equivalence class under "i"), ascending, 1 to 4.
  std::vector<char32_t> characters;
  CharClass charClass;
  Assertion assertion = Assertion::beginText;
  std::vector<std::unique_ptr<Node>> children;  // concat, alternate; repeat and capture have one
  int min = 0, max = 0;                         // repeat; max -1 is unbounded
  bool greedy = true;
  bool possessive = false;  // repeat of a single character item: takes the longest run, never gives back
  int group = 0;            // capture
};

struct Syntax {
  std::unique_ptr<Node> root;
  int groupCount = 0;
};

inline constexpr int kMaxRepeatCount = 1000;
inline constexpr std::size_t kMaxProgramSize = 50000;
// The VM keeps a set of captures per instruction: instructions x capture slots stays below this.
inline constexpr std::size_t kMaxCaptureCells = std::size_t{1} << 22;

// Parses pattern text under flags ("i" or ""). Raises PatternError with the location line.
Syntax parsePattern(std::string_view pattern, std::string_view flags);

// Whether the parser reads each character of text as a literal character of its own, wherever text
// stands in a pattern: text of ASCII letters, digits and underscores alone. A quick answer for the
// common case that saves building the tree.
bool isPlainWordText(std::string_view text);

// The tree of a pattern that parses, or nothing for one that compilePattern would fail on.
std::optional<Syntax> parseValidPattern(std::string_view pattern, std::string_view flags);

// The instructions a node compiles to (a program adds three: two saves and the match); the parser
// uses it to enforce kMaxProgramSize.
std::size_t programSize(const Node& node);

}  // namespace patterns
