// The plain T-SQL lexer that the fast one must agree with, token for token: one character at a time, a
// class table for the first byte, each token kind taken by a loop that steps over whole characters and
// counts lines and columns as it goes. It makes the same Tokens, warnings and first malformed place as
// deps::Lexer, by the rules written in lexer.h, without any scan that skips bytes in bulk.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "deps/lexer/lexer.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace deps::testing_support {

// The bytes of the character at position, as stepCharacter promises them.
inline CharacterStep referenceStep(std::string_view text, std::size_t position) {
  const auto byte = static_cast<unsigned char>(text[position]);
  if (byte < 0x80) return {1, byte, false};
  if (const auto decoded = text::tryDecodeForward(text, position)) {
    return {decoded->length, decoded->codePoint, false};
  }
  // The bad byte and the continuation bytes straight after it make one step, so FF 80 80 41 gives
  // length 3 and the next step starts at 41. The code point is 0 here, hence callers test
  // malformed before they look at it.
  std::size_t length = 1;
  while (position + length < text.size() &&
         text::isContinuationByte(static_cast<unsigned char>(text[position + length]))) {
    ++length;
  }
  return {length, 0, true};
}

// Call next() until it returns nothing; warnings() and firstMalformed() fill up as it goes and are
// complete only then. The text is held as a view and must outlive the lexer.
class ReferenceLexer {
 public:
  explicit ReferenceLexer(std::string_view text, LexMode mode = LexMode::code) : text_(text), mode_(mode) {
    // The three mark bytes are stepped over without touching position_, so the first character
    // after them still has the starting line and column, while token offsets count from the mark.
    if (mode == LexMode::code && text.starts_with("\xEF\xBB\xBF")) at_ = 3;
  }

  std::optional<Token> next() {
    for (;;) {
      skipBlanks();
      if (at_ >= text_.size()) return std::nullopt;
      Token token;
      token.begin = at_;
      token.position = position_;
      const auto byte = static_cast<unsigned char>(text_[at_]);
      const char following = at_ + 1 < text_.size() ? text_[at_ + 1] : '\0';
      Class c = classOf(byte);
      if (c == Class::high) {
        const CharacterStep step = referenceStep(text_, at_);
        // skipBlanks() stops at a malformed sequence, so it becomes a token here in either mode,
        // and advanceCharacter() notes its place if it is the first.
        if (step.malformed) {
          advanceCharacter();
          token.kind = TokenKind::malformed;
          token.end = at_;
          return token;
        }
        c = !text::isWordCharacter(step.codePoint) ? Class::other
            : text::isDecimalDigit(step.codePoint) ? Class::digit
                                                   : Class::letter;
      }
      // Quotes, brackets and comment marks delimit nothing in this mode, so 'a -- b' gives the
      // words a and b, and N'x' gives N and then x.
      if (mode_ == LexMode::words) {
        if (c == Class::letter || c == Class::nLetter || c == Class::at || c == Class::hash) {
          token.kind = takeIdentifier();
        } else if (c == Class::digit) {
          takeNumber();
          token.kind = TokenKind::number;
        } else if (c == Class::dot) {
          advance(1);
          token.kind = TokenKind::dot;
        } else {
          advanceCharacter();
          continue;
        }
        token.end = at_;
        return token;
      }
      takeCode(token, c, following);
      token.end = at_;
      return token;
    }
  }

  const std::vector<LexWarning>& warnings() const { return warnings_; }
  const std::optional<TextPosition>& firstMalformed() const { return firstMalformed_; }

 private:
  enum class Class {
    blank,
    lineEnd,
    letter,
    nLetter,
    digit,
    at,
    hash,
    quote,
    doubleQuote,
    leftBracket,
    minus,
    slash,
    dot,
    single,  // ( ) , = + ;
    other,
    high,
  };

  static Class classOf(unsigned char byte) {
    if (byte >= 0x80) return Class::high;
    if (byte == 'N' || byte == 'n') return Class::nLetter;
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_') return Class::letter;
    if (byte >= '0' && byte <= '9') return Class::digit;
    switch (byte) {
      case ' ':
      case '\t':
      case '\v':
      case '\f':
        return Class::blank;
      case '\r':
      case '\n':
        return Class::lineEnd;
      case '@':
        return Class::at;
      case '#':
        return Class::hash;
      case '\'':
        return Class::quote;
      case '"':
        return Class::doubleQuote;
      case '[':
        return Class::leftBracket;
      case '-':
        return Class::minus;
      case '/':
        return Class::slash;
      case '.':
        return Class::dot;
      case '(':
      case ')':
      case ',':
      case '=':
      case '+':
      case ';':
        return Class::single;
      default:
        return Class::other;
    }
  }

  // A $ continues a word but can't start one, since classOf puts it in other: a$b is one
  // identifier, $a is an other token and then a.
  static bool isIdentifierByte(unsigned char byte) {
    const Class c = classOf(byte);
    return c == Class::letter || c == Class::nLetter || c == Class::digit || byte == '@' || byte == '#' ||
           byte == '$';
  }

  // Only for a dot or a byte of Class::single; a byte added to that class needs a case here or it
  // would come out as a semicolon.
  static TokenKind singleKind(char byte) {
    switch (byte) {
      case '.':
        return TokenKind::dot;
      case '(':
        return TokenKind::leftParen;
      case ')':
        return TokenKind::rightParen;
      case ',':
        return TokenKind::comma;
      case '=':
        return TokenKind::equals;
      case '+':
        return TokenKind::plus;
      default:
        return TokenKind::semicolon;
    }
  }

  // Takes the token that starts at at_ and sets its kind; next() fills in its begin and end. A
  // case that breaks out takes one character as other, as for a lone minus or slash.
  void takeCode(Token& token, Class c, char following) {
    switch (c) {
      case Class::nLetter:
        // The quote must touch the N: N'x' is one string, N 'x' is an identifier and a string.
        if (following == '\'') {
          advance(2);
          token.kind = TokenKind::string;
          token.national = true;
          takeQuoted(token, '\'', LexWarningKind::unterminatedString);
          return;
        }
        [[fallthrough]];
      case Class::letter:
      case Class::at:
      case Class::hash:
        token.kind = takeIdentifier();
        return;
      case Class::digit:
        takeNumber();
        token.kind = TokenKind::number;
        return;
      case Class::quote:
        advance(1);
        token.kind = TokenKind::string;
        takeQuoted(token, '\'', LexWarningKind::unterminatedString);
        return;
      case Class::doubleQuote:
        advance(1);
        token.kind = TokenKind::quotedIdentifier;
        takeQuoted(token, '"', LexWarningKind::unterminatedQuotedIdentifier);
        return;
      case Class::leftBracket:
        advance(1);
        token.kind = TokenKind::quotedIdentifier;
        takeQuoted(token, ']', LexWarningKind::unterminatedQuotedIdentifier);
        return;
      case Class::minus:
        if (following == '-') {
          token.kind = TokenKind::lineComment;
          takeLineComment();
          return;
        }
        break;
      case Class::slash:
        if (following == '*') {
          token.kind = TokenKind::blockComment;
          takeBlockComment(token);
          return;
        }
        break;
      case Class::dot:
      case Class::single:
        token.kind = singleKind(text_[at_]);
        advance(1);
        return;
      default:
        break;
    }
    advanceCharacter();
    token.kind = TokenKind::other;
  }

  // For ASCII characters other than line ends, where bytes and columns agree.
  void advance(std::size_t count) {
    at_ += count;
    position_.column += static_cast<std::uint32_t>(count);
  }

  void advanceCharacter() {
    const auto byte = static_cast<unsigned char>(text_[at_]);
    if (byte == '\r' || byte == '\n') {
      // CR LF is one line end: the CR raises the line, and the LF after it only sets the column to
      // 1 again.
      if (!(byte == '\n' && at_ > 0 && text_[at_ - 1] == '\r')) ++position_.line;
      position_.column = 1;
      ++at_;
      return;
    }
    const CharacterStep step = referenceStep(text_, at_);
    // Noted before the column moves, so it is the start of the sequence. Sequences inside strings
    // and comments are noted here too, though they get no token of their own.
    if (step.malformed && !firstMalformed_) firstMalformed_ = position_;
    at_ += step.length;
    ++position_.column;
  }

  void skipBlanks() {
    while (at_ < text_.size()) {
      const Class c = classOf(static_cast<unsigned char>(text_[at_]));
      if (c == Class::high) {
        const CharacterStep step = referenceStep(text_, at_);
        if (step.malformed || !text::isWhiteSpace(step.codePoint)) return;
      } else if (c != Class::blank && c != Class::lineEnd) {
        return;
      }
      advanceCharacter();
    }
  }

  // Letters, digits, _, @, # and $, ASCII or not; stops at a malformed sequence.
  void takeWordCharacters() {
    while (at_ < text_.size()) {
      const auto byte = static_cast<unsigned char>(text_[at_]);
      if (byte < 0x80) {
        if (!isIdentifierByte(byte)) return;
        advance(1);
        continue;
      }
      const CharacterStep step = referenceStep(text_, at_);
      if (step.malformed || !text::isWordCharacter(step.codePoint)) return;
      advanceCharacter();
    }
  }

  // The first byte alone picks the kind, so @@x is a variable, ##t a temporary, and a lone @ still
  // a variable.
  TokenKind takeIdentifier() {
    const char first = text_[at_];
    advanceCharacter();
    takeWordCharacters();
    return first == '@' ? TokenKind::variable : first == '#' ? TokenKind::temporary : TokenKind::identifier;
  }

  // Letters after the digits belong to the number, so 0x1F and 1e5 are one token each, but 1e-5 is
  // 1e, a minus and 5.
  void takeNumber() {
    takeWordCharacters();
    // The dot is taken only before an ASCII digit, and only once: 1.5 is one number, 1.a is
    // number, dot, identifier, and 1.2.3 is 1.2, dot, 3.
    if (at_ + 1 < text_.size() && text_[at_] == '.' &&
        classOf(static_cast<unsigned char>(text_[at_ + 1])) == Class::digit) {
      advance(1);
      takeWordCharacters();
    }
  }

  // The line end stays outside the comment, for the next skipBlanks() to count.
  void takeLineComment() {
    advance(2);
    while (at_ < text_.size() && text_[at_] != '\r' && text_[at_] != '\n') advanceCharacter();
  }

  void takeBlockComment(Token& token) {
    advance(2);
    std::size_t depth = 1;
    while (at_ < text_.size()) {
      const char byte = text_[at_];
      const bool hasNext = at_ + 1 < text_.size();
      if (byte == '/' && hasNext && text_[at_ + 1] == '*') {
        ++depth;
        advance(2);
      } else if (byte == '*' && hasNext && text_[at_ + 1] == '/') {
        advance(2);
        if (--depth == 0) return;
      } else {
        advanceCharacter();
      }
    }
    token.terminated = false;
    warnings_.push_back({LexWarningKind::unterminatedComment, token.position});
  }

  // Starts after the opening mark. A doubled closing mark is content, so 'it''s' and [a]]b] are
  // one token each, while in '' the second quote has no partner and ends an empty string.
  void takeQuoted(Token& token, char close, LexWarningKind warning) {
    while (at_ < text_.size()) {
      if (text_[at_] == close) {
        if (at_ + 1 < text_.size() && text_[at_ + 1] == close) {
          token.hasEscapes = true;
          advance(2);
          continue;
        }
        advance(1);
        return;
      }
      advanceCharacter();
    }
    token.terminated = false;
    warnings_.push_back({warning, token.position});
  }

  std::string_view text_;
  LexMode mode_;
  // at_ and position_ name the same place and must move together, which advance() and
  // advanceCharacter() see to; the skipped byte order mark is the one exception.
  std::size_t at_ = 0;
  TextPosition position_;
  std::vector<LexWarning> warnings_;
  std::optional<TextPosition> firstMalformed_;
};

inline LexedText referenceLexText(std::string_view text, LexMode mode = LexMode::code) {
  LexedText lexed;
  ReferenceLexer lexer(text, mode);
  while (const auto token = lexer.next()) lexed.tokens.push_back(*token);
  lexed.warnings = lexer.warnings();
  lexed.firstMalformed = lexer.firstMalformed();
  return lexed;
}

// The place of byte offset, counted character by character from a known place (offset at or after from).
inline TextPosition referencePositionOf(std::string_view text, std::size_t from, TextPosition position,
                                        std::size_t offset) {
  // from must be at the start of a character. An offset inside a character gives the place after
  // it, and an offset past the end gives the place of the end.
  while (from < offset && from < text.size()) {
    const auto byte = static_cast<unsigned char>(text[from]);
    if (byte == '\r' || byte == '\n') {
      // Looking back at the byte before from lets a count start between CR and LF without counting
      // the line twice.
      if (!(byte == '\n' && from > 0 && text[from - 1] == '\r')) ++position.line;
      position.column = 1;
      ++from;
    } else {
      from += referenceStep(text, from).length;
      ++position.column;
    }
  }
  return position;
}

}  // namespace deps::testing_support
