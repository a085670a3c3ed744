// The T-SQL lexer of sqlxdeps: text in, tokens out, one character at a time and never backtracking. It
// never fails: a comment, string or quoted identifier left open runs to the end and becomes a warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace deps {

enum class TokenKind : std::uint8_t {
  identifier,        // a letter, _, @ or # first, then letters, digits, _, @, # and $ (not @x or #x)
  quotedIdentifier,  // [...] with ]] inside, or "..." with "" inside
  variable,          // @name, @@name: a variable or parameter
  temporary,         // #name, ##name: a temporary object
  string,            // '...' with '' inside, or N'...'
  lineComment,       // -- to the end of the line, the line end left out
  blockComment,      // /* ... */, nested
  number,            // a digit first, then word characters, and a fraction after a dot
  dot,
  leftParen,
  rightParen,
  comma,
  equals,
  plus,
  semicolon,
  other,      // any other character that is no blank
  malformed,  // a malformed UTF-8 sequence, one character
};

// Which tokens the lexer makes. Words: comment bodies, where only identifiers and dots are tokens and
// everything else separates them (no strings, comments or quoted identifiers inside a comment).
enum class LexMode : std::uint8_t { code, words };

struct TextPosition {
  std::uint32_t line = 1;    // 1-based; lines end at LF, CR LF or a lone CR
  std::uint32_t column = 1;  // 1-based, in characters of the line (a malformed sequence is one)
};

struct Token {
  TokenKind kind = TokenKind::other;
  bool national = false;    // a string written N'...'
  bool hasEscapes = false;  // a string or quoted identifier holding a doubled closing quote
  bool terminated = true;   // false for a comment, string or quoted identifier that runs to the end
  std::size_t begin = 0;    // byte range in the text, delimiters and N included
  std::size_t end = 0;
  TextPosition position;  // of the token's first character
};

enum class LexWarningKind : std::uint8_t {
  unterminatedComment,
  unterminatedString,
  unterminatedQuotedIdentifier
};

struct LexWarning {
  LexWarningKind kind;
  TextPosition position;  // where the construct that runs to the end begins
};

// The bytes of the character that begins at position (inside text): 1 to 4 for a valid one; for a
// malformed sequence, its first byte and every continuation byte directly after it.
struct CharacterStep {
  std::size_t length = 1;
  char32_t codePoint = 0;  // 0 for a malformed sequence
  bool malformed = false;
};
CharacterStep stepCharacter(std::string_view text, std::size_t position);

// One pass over a text. A UTF-8 byte order mark at the start of a code text is skipped.
class Lexer {
 public:
  explicit Lexer(std::string_view text, LexMode mode = LexMode::code);
  // Resumes at the token that an earlier pass over the same text found at `at`, in `position`.
  Lexer(std::string_view text, LexMode mode, std::size_t at, TextPosition position)
      : text_(text), mode_(mode), at_(at), position_(position) {}

  // The next token, or nothing at the end of the text.
  std::optional<Token> next();

  // What ran to the end, in text order; complete once next() has returned nothing.
  const std::vector<LexWarning>& warnings() const { return warnings_; }
  // The first malformed sequence met so far, anywhere (comments and strings included).
  const std::optional<TextPosition>& firstMalformed() const { return firstMalformed_; }

 private:
  void advance(std::size_t count);  // over ASCII bytes that are no line ends
  void advanceCharacter();          // over one character of any kind, counting lines
  void skipBlanks();
  std::size_t asciiRun(std::size_t at, char stop) const;
  void takeWordCharacters();
  void takeLineComment();
  void takeBlockComment(Token& token);
  void takeQuoted(Token& token, char close, LexWarningKind warning);
  void takeNumber();
  TokenKind takeIdentifier();

  std::string_view text_;
  LexMode mode_;
  std::size_t at_ = 0;
  TextPosition position_;
  std::vector<LexWarning> warnings_;
  std::optional<TextPosition> firstMalformed_;
};

// Every token of a text, with the lexer's warnings and first malformed place.
struct LexedText {
  std::vector<Token> tokens;
  std::vector<LexWarning> warnings;
  std::optional<TextPosition> firstMalformed;
};
LexedText lexText(std::string_view text, LexMode mode = LexMode::code);

// Follows a text forward from a known place, counting lines and characters the way the lexer does, so
// that places found in a copy of part of the text (a string's text with its quotes undone) get their
// line and column in the original.
class Locator {
 public:
  Locator(std::string_view text, std::size_t offset, TextPosition position)
      : text_(text), offset_(offset), position_(position) {}
  // The place of byte offset, which must not lie before the last one asked for.
  TextPosition positionOf(std::size_t offset);

 private:
  std::string_view text_;
  std::size_t offset_;
  TextPosition position_;
};

}  // namespace deps
