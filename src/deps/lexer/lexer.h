// The T-SQL lexer of sqlxdeps: text in, tokens out, in one forward pass that never backtracks. It never
// fails: a comment, string or quoted identifier left open runs to the end and becomes a warning.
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
  bool operator==(const TextPosition&) const = default;
};

struct Token {
  TokenKind kind = TokenKind::other;
  bool national = false;    // a string written N'...'
  bool hasEscapes = false;  // a string or quoted identifier holding a doubled closing quote
  bool terminated = true;   // false for a comment, string or quoted identifier that runs to the end
  std::size_t begin = 0;    // byte range in the text, delimiters and N included
  std::size_t end = 0;
  TextPosition position;  // of the token's first character
  bool operator==(const Token&) const = default;
};

enum class LexWarningKind : std::uint8_t {
  unterminatedComment,
  unterminatedString,
  unterminatedQuotedIdentifier
};

struct LexWarning {
  LexWarningKind kind;
  TextPosition position;  // where the construct that runs to the end begins
  bool operator==(const LexWarning&) const = default;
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
      : text_(text), mode_(mode), at_(at), line_(position.line), origin_(at - position.column) {}

  // The next token, or nothing at the end of the text.
  std::optional<Token> next();

  // What ran to the end, in text order; complete once next() has returned nothing.
  const std::vector<LexWarning>& warnings() const { return warnings_; }
  // The first malformed sequence met so far, anywhere (comments and strings included).
  const std::optional<TextPosition>& firstMalformed() const { return firstMalformed_; }

 private:
  TextPosition position() const { return {line_, static_cast<std::uint32_t>(at_ - origin_)}; }
  void loadChunk();                               // the chunk that holds at_
  void passLineEnds(std::uint64_t run);           // counts the line ends among the chunk's bits of run
  void passLineEnd(std::size_t at);               // counts the CR or LF at byte at
  void passCharacter(const CharacterStep& step);  // over a character of 0x80 and up at at_
  bool takeBracketedWord(std::uint64_t wordEnds);
  bool takeOthers(Token& token);
  bool takeInWords(Token& token);
  bool takeHigh(Token& token);
  void takeWordCharacters();
  void takeFraction();
  void takeLineComment();
  void takeBlockComment(Token& token);
  void takeQuoted(Token& token, char close, LexWarningKind warning);

  std::string_view text_;
  LexMode mode_;
  std::size_t at_ = 0;
  std::uint32_t line_ = 1;
  // The column of the byte at at_ is at_ - origin_: origin_ is the byte before the line's first, moved on
  // by the bytes past the first of each longer character of the line, so ASCII runs need no counting.
  std::size_t origin_ = 0;
  // The byte classes of the 64 bytes from base (a multiple of 64), a bit a byte; bytes past the end of
  // the text are of none. The runs of blanks and ASCII identifier bytes are read from it.
  static constexpr std::size_t kChunk = 64;
  struct Chunk {
    std::size_t base = ~(kChunk - 1);  // none yet: at_ - base is at least kChunk for every at_
    std::uint64_t identifier = 0;      // ASCII letters, digits, _, @, # and $
    std::uint64_t wordEnds = 0;        // the first byte after each run of them
    std::uint64_t blank = 0;           // ASCII blanks and line ends
    std::uint64_t lineEnds = 0;        // CR and LF
    std::uint64_t newLines = 0;        // the line ends that start a line: all but the LF of a CR LF
  };
  Chunk chunk_;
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
