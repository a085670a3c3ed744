// The parser: pattern text (UTF-8) to a syntax tree, by recursive descent over characters.
//
// The syntax is the Perl family's, since object names reach it unescaped: literals, `.`, classes with
// ranges, negation and escapes, \d \w \s and their negations, \b \B ^ $ \A \z \Z, capturing and
// non-capturing groups, inline (?i) flags, alternation, greedy and lazy quantifiers and counted
// repetition, and possessive quantifiers on a single character, class or dot (C++ is a valid name). A
// `{` that does not open a valid quantifier is a literal, as in Perl. Constructs that no linear-time
// matcher can serve (lookaround, backreferences, possessive groups) are refused with a message that says
// so, not misread as something else.
//
// Case-insensitivity is settled here: under "i" every literal becomes its case-equivalence class and
// every class is closed under case equivalence before any negation, so the matchers never fold.
//
// A fault is reported with the location line: the pattern up to and including the character at which
// the fault was found, the marker, and the rest. A fault that shows only at the end (a group or class
// left open) puts the whole pattern before the marker.
#include <algorithm>
#include <string>

#include "failure.h"
#include "patterns/syntax.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace patterns {

bool CharClass::contains(char32_t codePoint) const {
  bool found = (word && text::isWordCharacter(codePoint)) || (notWord && !text::isWordCharacter(codePoint)) ||
               (digit && text::isDecimalDigit(codePoint)) || (notDigit && !text::isDecimalDigit(codePoint)) ||
               (space && text::isWhiteSpace(codePoint)) || (notSpace && !text::isWhiteSpace(codePoint));
  if (!found) {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), codePoint,
                               [](char32_t value, const Range& range) { return value < range.first; });
    found = it != ranges.begin() && codePoint <= std::prev(it)->last;
  }
  return found != negated;
}

// Exactly what compile.cpp emits for the node, node by node (a test holds the two together over many
// patterns), saturating just above the limit.
std::size_t programSize(const Node& node) {
  auto saturate = [](std::size_t value) { return std::min(value, kMaxProgramSize + 1); };
  switch (node.kind) {
    case Node::Kind::empty:
      return 0;
    case Node::Kind::literal:
    case Node::Kind::charClass:
    case Node::Kind::anyButLineEnd:
    case Node::Kind::assertion:
      return 1;
    case Node::Kind::concat: {
      std::size_t total = 0;
      for (const auto& child : node.children) total = saturate(total + programSize(*child));
      return total;
    }
    case Node::Kind::alternate: {
      // The branches, and a split before each but the last.
      std::size_t total = node.children.size() - 1;
      for (const auto& child : node.children) total = saturate(total + programSize(*child));
      return total;
    }
    case Node::Kind::capture:
      return saturate(programSize(*node.children[0]) + 2);
    case Node::Kind::repeat: {
      const std::size_t child = programSize(*node.children[0]);
      const auto min = static_cast<std::size_t>(node.min);
      // The notAhead that every way out of a possessive run passes.
      const std::size_t possessive = node.possessive && node.max != node.min ? 1 : 0;
      if (node.max < 0) return saturate(saturate((min + 1) * child) + 1 + possessive);  // min copies, a loop
      // min copies, then max - min optional copies, each behind a split.
      const auto max = static_cast<std::size_t>(node.max);
      return saturate(saturate(max * child) + (max - min) + possessive);
    }
  }
  return 0;
}

namespace {

constexpr int kMaxNesting = 250;

void addRange(std::vector<CharClass::Range>& ranges, char32_t first, char32_t last) {
  ranges.push_back({first, last});
}

void normalizeRanges(std::vector<CharClass::Range>& ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const CharClass::Range& a, const CharClass::Range& b) { return a.first < b.first; });
  std::vector<CharClass::Range> merged;
  for (const CharClass::Range& range : ranges) {
    if (!merged.empty() && range.first <= merged.back().last + 1) {
      merged.back().last = std::max(merged.back().last, range.last);
    } else {
      merged.push_back(range);
    }
  }
  ranges = std::move(merged);
}

// Adds every case equivalent of every member, so that the class is closed before negation applies.
void closeUnderCase(std::vector<CharClass::Range>& ranges) {
  std::vector<CharClass::Range> added;
  for (const CharClass::Range& range : ranges) {
    for (char32_t c = range.first;; ++c) {
      for (char32_t equivalent : text::caseEquivalents(c)) {
        if (equivalent < range.first || equivalent > range.last) added.push_back({equivalent, equivalent});
      }
      if (c == range.last) break;
    }
  }
  ranges.insert(ranges.end(), added.begin(), added.end());
  normalizeRanges(ranges);
}

std::unique_ptr<Node> makeNode(Node::Kind kind) {
  auto node = std::make_unique<Node>();
  node->kind = kind;
  return node;
}

class Parser {
 public:
  Parser(std::string_view pattern, bool foldCase) : text_(pattern), foldCase_(foldCase) {}

  Syntax parse() {
    Syntax syntax;
    syntax.root = parseAlternation(0);
    if (position_ < text_.size()) fail("Unmatched ')'", position_ + 1);  // only ')' ends an alternation early
    const std::size_t size = programSize(*syntax.root);
    if (size > kMaxProgramSize) failTooLarge(text_.size());
    if (size * 2 * (static_cast<std::size_t>(groupCount_) + 1) > kMaxCaptureCells) {
      fail("Pattern too large: too many groups for the size of its program", text_.size());
    }
    syntax.groupCount = groupCount_;
    return syntax;
  }

 private:
  [[noreturn]] void fail(std::string_view message, std::size_t faultEnd,
                         std::source_location where = std::source_location::current()) const {
    faultEnd = std::min(faultEnd, text_.size());
    std::string full(message);
    full += "\nPattern with error: `";
    full += text_.substr(0, faultEnd);
    full += "` <--HERE-- `";
    full += text_.substr(faultEnd);
    full += '`';
    throw sqlxref::PatternError(std::move(full), where);
  }

  [[noreturn]] void failTooLarge(std::size_t faultEnd) const {
    fail("Pattern too large: its program would exceed " + std::to_string(kMaxProgramSize) + " instructions",
         faultEnd);
  }

  bool atEnd() const { return position_ >= text_.size(); }
  char peekByte(std::size_t ahead = 0) const {
    return position_ + ahead < text_.size() ? text_[position_ + ahead] : '\0';
  }
  bool lookingAt(std::string_view prefix) const { return text_.substr(position_).starts_with(prefix); }

  // The next character, consumed. The pattern must be valid UTF-8.
  char32_t nextCharacter() {
    const auto decoded = text::tryDecodeForward(text_, position_);
    if (!decoded) {
      std::size_t length = 1;
      while (length < 4 && position_ + length < text_.size() &&
             text::isContinuationByte(static_cast<unsigned char>(text_[position_ + length]))) {
        ++length;
      }
      fail("Invalid UTF-8 sequence in pattern", position_ + length);
    }
    position_ += decoded->length;
    return decoded->codePoint;
  }

  std::unique_ptr<Node> literal(char32_t c) const {
    auto node = makeNode(Node::Kind::literal);
    if (foldCase_) {
      for (char32_t equivalent : text::caseEquivalents(c)) node->characters.push_back(equivalent);
      std::sort(node->characters.begin(), node->characters.end());
    } else {
      node->characters.push_back(c);
    }
    return node;
  }

  std::unique_ptr<Node> parseAlternation(int depth) {
    if (depth > kMaxNesting) fail("Groups nested too deeply", position_);
    std::vector<std::unique_ptr<Node>> branches;
    branches.push_back(parseConcat(depth));
    while (peekByte() == '|' && !atEnd()) {
      ++position_;
      branches.push_back(parseConcat(depth));
    }
    if (branches.size() == 1) return std::move(branches[0]);
    auto node = makeNode(Node::Kind::alternate);
    node->children = std::move(branches);
    return node;
  }

  std::unique_ptr<Node> parseConcat(int depth) {
    std::vector<std::unique_ptr<Node>> items;
    while (!atEnd() && peekByte() != '|' && peekByte() != ')') {
      auto atom = parseAtom(depth);
      if (!atom) continue;  // an inline flag group
      items.push_back(parseQuantifiers(std::move(atom)));
    }
    if (items.empty()) return makeNode(Node::Kind::empty);
    if (items.size() == 1) return std::move(items[0]);
    auto node = makeNode(Node::Kind::concat);
    node->children = std::move(items);
    return node;
  }

  // Reads {n}, {n,} or {n,m} at the current position without consuming it; false when it is not one.
  bool readCountedQuantifier(int& min, int& max, std::size_t& end) const {
    std::size_t at = position_;
    if (at >= text_.size() || text_[at] != '{') return false;
    ++at;
    auto readNumber = [&](long& value) {
      const std::size_t start = at;
      value = 0;
      while (at < text_.size() && text_[at] >= '0' && text_[at] <= '9') {
        value = std::min(value * 10 + (text_[at] - '0'), 1000000L);
        ++at;
      }
      return at > start;
    };
    long low = 0, high = 0;
    if (!readNumber(low)) return false;
    high = low;
    if (at < text_.size() && text_[at] == ',') {
      ++at;
      if (!readNumber(high)) high = -1;
    }
    if (at >= text_.size() || text_[at] != '}') return false;
    end = at + 1;
    min = static_cast<int>(std::min(low, 1000000L));
    max = static_cast<int>(std::min(high, 1000000L));
    return true;
  }

  bool atQuantifier() const {
    const char byte = peekByte();
    if (atEnd()) return false;
    if (byte == '*' || byte == '+' || byte == '?') return true;
    int min, max;
    std::size_t end;
    return readCountedQuantifier(min, max, end);
  }

  std::unique_ptr<Node> parseQuantifiers(std::unique_ptr<Node> atom) {
    if (!atQuantifier()) return atom;
    int min = 0, max = -1;
    const char byte = peekByte();
    if (byte == '*') {
      ++position_;
    } else if (byte == '+') {
      min = 1;
      ++position_;
    } else if (byte == '?') {
      max = 1;
      ++position_;
    } else {
      std::size_t end = 0;
      readCountedQuantifier(min, max, end);
      position_ = end;
      if (min > kMaxRepeatCount || max > kMaxRepeatCount) {
        fail("Quantifier in {,} bigger than " + std::to_string(kMaxRepeatCount), position_);
      }
      if (max >= 0 && min > max) fail("Can't do {n,m} with n > m", position_);
    }
    bool greedy = true;
    bool possessive = false;
    if (peekByte() == '?' && !atEnd()) {
      greedy = false;
      ++position_;
    } else if (peekByte() == '+' && !atEnd()) {
      ++position_;
      if (atom->kind != Node::Kind::literal && atom->kind != Node::Kind::charClass &&
          atom->kind != Node::Kind::anyButLineEnd) {
        fail("Possessive quantifiers are supported only after a single character, class or dot", position_);
      }
      possessive = true;
    }
    if (atQuantifier()) fail("Nested quantifiers", position_ + 1);
    auto node = makeNode(Node::Kind::repeat);
    node->min = min;
    node->max = max;
    node->greedy = greedy;
    node->possessive = possessive;
    node->children.push_back(std::move(atom));
    if (programSize(*node) > kMaxProgramSize) failTooLarge(position_);
    return node;
  }

  // One item; nothing for an inline flag group such as (?i), which changes the flags in place.
  std::unique_ptr<Node> parseAtom(int depth) {
    const std::size_t start = position_;
    const char byte = peekByte();
    switch (byte) {
      case '(':
        return parseGroup(depth);
      case '*':
      case '+':
      case '?':
        fail("Quantifier follows nothing", start + 1);
      case '{': {
        int min, max;
        std::size_t end;
        if (readCountedQuantifier(min, max, end)) fail("Quantifier follows nothing", end);
        ++position_;
        return literal('{');
      }
      case '[':
        return parseClass();
      case '.':
        ++position_;
        return makeNode(Node::Kind::anyButLineEnd);
      case '^':
        ++position_;
        return assertion(Assertion::beginText);
      case '$':
        ++position_;
        return assertion(Assertion::endTextOrFinalLine);
      case '\\':
        return parseEscape();
      default:
        return literal(nextCharacter());
    }
  }

  static std::unique_ptr<Node> assertion(Assertion kind) {
    auto node = makeNode(Node::Kind::assertion);
    node->assertion = kind;
    return node;
  }

  std::unique_ptr<Node> parseGroup(int depth) {
    ++position_;  // (
    int group = 0;
    const bool savedFold = foldCase_;
    if (peekByte() == '?' && !atEnd()) {
      if (lookingAt("?=") || lookingAt("?!") || lookingAt("?<=") || lookingAt("?<!")) {
        fail("Lookaround assertions are not supported: they cannot be matched in linear time",
             position_ + (text_[position_ + 1] == '<' ? 3 : 2));
      }
      ++position_;
      // Inline flags: (?i) (?-i) (?i-i) and the same with ':' opening a group.
      bool on = true;
      bool any = false;
      while (!atEnd() && (peekByte() == 'i' || peekByte() == '-')) {
        if (peekByte() == '-') {
          if (!on) break;
          on = false;
        } else {
          foldCase_ = on;
          any = true;
        }
        ++position_;
      }
      if (peekByte() == ')' && !atEnd() && (any || !on)) {
        ++position_;
        return nullptr;  // the flags hold to the end of the enclosing group, as in Perl
      }
      if (peekByte() != ':' || atEnd()) {
        const std::size_t faultStart = position_;
        if (!atEnd()) nextCharacter();
        fail("Sequence (?" + std::string(text_.substr(faultStart, position_ - faultStart)) +
                 "...) not recognized",
             position_);
      }
      ++position_;
    } else {
      group = ++groupCount_;
    }
    auto inner = parseAlternation(depth + 1);
    foldCase_ = savedFold;
    if (atEnd()) fail("no matching ')'", text_.size());
    ++position_;  // )
    if (group == 0) return inner;
    auto node = makeNode(Node::Kind::capture);
    node->group = group;
    node->children.push_back(std::move(inner));
    return node;
  }

  static int hexValue(char byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return -1;
  }

  // After the backslash: the character that \x, \0, \t and the like stand for, or none when the escape
  // is not one of those.
  std::optional<char32_t> characterEscape() {
    const char byte = peekByte();
    switch (byte) {
      case 't':
        ++position_;
        return U'\t';
      case 'n':
        ++position_;
        return U'\n';
      case 'r':
        ++position_;
        return U'\r';
      case 'f':
        ++position_;
        return U'\f';
      case 'v':
        ++position_;
        return U'\v';
      case 'a':
        ++position_;
        return U'\a';
      case 'e':
        ++position_;
        return U'\x1B';
      case '0': {
        ++position_;
        char32_t value = 0;
        for (int digits = 0; digits < 2 && peekByte() >= '0' && peekByte() <= '7' && !atEnd(); ++digits) {
          value = value * 8 + static_cast<char32_t>(peekByte() - '0');
          ++position_;
        }
        return value;
      }
      case 'x': {
        ++position_;
        char32_t value = 0;
        if (peekByte() == '{' && !atEnd()) {
          ++position_;
          const std::size_t digitsStart = position_;
          while (!atEnd() && hexValue(peekByte()) >= 0) {
            value = std::min<char32_t>(value * 16 + static_cast<char32_t>(hexValue(peekByte())), 0x110000);
            ++position_;
          }
          if (atEnd() || peekByte() != '}')
            fail("Missing right brace on \\x{}", position_ + (atEnd() ? 0 : 1));
          ++position_;
          if (position_ - digitsStart == 1) fail("Empty \\x{}", position_);
          if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            fail("Code point in \\x{} is not a Unicode scalar value", position_);
          }
          return value;
        }
        for (int digits = 0; digits < 2 && !atEnd() && hexValue(peekByte()) >= 0; ++digits) {
          value = value * 16 + static_cast<char32_t>(hexValue(peekByte()));
          ++position_;
        }
        return value;
      }
      default:
        return std::nullopt;
    }
  }

  // After the backslash: \d \D \w \W \s \S as a class, or none.
  std::optional<CharClass> propertyEscape() {
    CharClass charClass;
    switch (peekByte()) {
      case 'd':
        charClass.digit = true;
        break;
      case 'D':
        charClass.notDigit = true;
        break;
      case 'w':
        charClass.word = true;
        break;
      case 'W':
        charClass.notWord = true;
        break;
      case 's':
        charClass.space = true;
        break;
      case 'S':
        charClass.notSpace = true;
        break;
      default:
        return std::nullopt;
    }
    ++position_;
    return charClass;
  }

  // Refuses the escapes that are letters or digits without a meaning here, and backreferences.
  [[noreturn]] void failEscape(std::string_view context) {
    const char byte = peekByte();
    if ((byte >= '1' && byte <= '9') || byte == 'g' || byte == 'k') {
      fail("Backreferences are not supported: they cannot be matched in linear time", position_ + 1);
    }
    fail("Unrecognized escape \\" + std::string(1, byte) + std::string(context), position_ + 1);
  }

  static bool isAsciiAlphanumeric(char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
  }

  std::unique_ptr<Node> parseEscape() {
    ++position_;  // backslash
    if (atEnd()) fail("Trailing \\", text_.size());
    if (auto c = characterEscape()) return literal(*c);
    if (auto charClass = propertyEscape()) {
      auto node = makeNode(Node::Kind::charClass);
      node->charClass = std::move(*charClass);
      return node;
    }
    switch (peekByte()) {
      case 'b':
        ++position_;
        return assertion(Assertion::wordBoundary);
      case 'B':
        ++position_;
        return assertion(Assertion::notWordBoundary);
      case 'A':
        ++position_;
        return assertion(Assertion::beginText);
      case 'z':
        ++position_;
        return assertion(Assertion::endText);
      case 'Z':
        ++position_;
        return assertion(Assertion::endTextOrFinalLine);
      default:
        break;
    }
    if (isAsciiAlphanumeric(peekByte())) failEscape("");
    return literal(nextCharacter());  // a backslash before any other character stands for it
  }

  // One member of a class: a character, or a property class such as \w (merged into charClass).
  std::optional<char32_t> parseClassMember(CharClass& charClass) {
    if (peekByte() != '\\') return nextCharacter();
    ++position_;
    if (atEnd()) fail("no matching ']'", text_.size());
    if (auto c = characterEscape()) return *c;
    if (auto property = propertyEscape()) {
      charClass.word |= property->word;
      charClass.notWord |= property->notWord;
      charClass.digit |= property->digit;
      charClass.notDigit |= property->notDigit;
      charClass.space |= property->space;
      charClass.notSpace |= property->notSpace;
      return std::nullopt;
    }
    if (peekByte() == 'b') {
      ++position_;
      return U'\b';
    }
    if (isAsciiAlphanumeric(peekByte())) failEscape(" in character class");
    return nextCharacter();
  }

  std::unique_ptr<Node> parseClass() {
    ++position_;  // [
    auto node = makeNode(Node::Kind::charClass);
    CharClass& charClass = node->charClass;
    if (peekByte() == '^' && !atEnd()) {
      charClass.negated = true;
      ++position_;
    }
    bool first = true;
    while (true) {
      if (atEnd()) fail("no matching ']'", text_.size());
      if (peekByte() == ']' && !first) break;
      first = false;
      const std::size_t memberStart = position_;
      const std::optional<char32_t> low = parseClassMember(charClass);
      if (!low) continue;
      // A '-' makes a range unless it comes last; before a property class it stands for itself.
      if (peekByte() == '-' && position_ + 1 < text_.size() && text_[position_ + 1] != ']') {
        ++position_;
        const std::optional<char32_t> high = parseClassMember(charClass);
        if (!high) {
          // [a-\d]: the '-' stands for itself, and \d is in the class already.
          addRange(charClass.ranges, *low, *low);
          addRange(charClass.ranges, U'-', U'-');
          continue;
        }
        if (*high < *low) {
          fail("Invalid [] range \"" + std::string(text_.substr(memberStart, position_ - memberStart)) + "\"",
               position_);
        }
        addRange(charClass.ranges, *low, *high);
      } else {
        addRange(charClass.ranges, *low, *low);
      }
    }
    ++position_;  // ]
    normalizeRanges(charClass.ranges);
    if (foldCase_) closeUnderCase(charClass.ranges);
    return node;
  }

  std::string_view text_;
  bool foldCase_;
  std::size_t position_ = 0;
  int groupCount_ = 0;
};

}  // namespace

Syntax parsePattern(std::string_view pattern, std::string_view flags) {
  bool foldCase = false;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (flags[i] != 'i') {
      std::string message = "Unknown pattern flag '" + std::string(1, flags[i]) + "'";
      message += "\nPattern with error: `";
      message += pattern;
      message += "` <--HERE-- ``";
      throw sqlxref::PatternError(std::move(message));
    }
    foldCase = true;
  }
  return Parser(pattern, foldCase).parse();
}

bool isPlainWordText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::optional<Syntax> parseValidPattern(std::string_view pattern, std::string_view flags) {
  // The failure is not lost: whoever compiles the pattern later raises it again, at its own turn.
  try {
    return parsePattern(pattern, flags);
  } catch (const sqlxref::PatternError&) {
    return std::nullopt;
  }
}

}  // namespace patterns
