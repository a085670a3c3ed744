// The T-SQL lexer, in the manner of a hand-written tokenizer: one function picks the token kind from a
// table of character classes for the first byte and a switch, and each kind is taken in one loop that
// only moves forward. Nothing is ever re-read, so the time is linear in the text whatever it holds.
//
// Block comments nest as T-SQL has them; a depth counter, not recursion, follows them. A comment,
// string or quoted identifier that is still open at the end of the text ends there, and a warning
// records where it began. Bytes that are no UTF-8 form one malformed character each (the first byte and
// the continuation bytes after it): inside a comment, string or quoted identifier they are part of it,
// elsewhere they are a token of their own that belongs to no identifier. The first of them is recorded.
//
// Letters are the word characters (Alphabetic, marks, Nd, Pc) that are no decimal digits: the Unicode
// tables hold no separate letter property, and marks and connector punctuation continue a word anyway.
#include "deps/lexer/lexer.h"

#include <array>

#include "text/unicode.h"
#include "text/utf8.h"

namespace deps {
namespace {

enum class CharClass : std::uint8_t {
  blank,
  lineEnd,
  letter,
  nLetter,  // N or n: a letter that may open N'...'
  digit,
  at,
  hash,
  quote,
  doubleQuote,
  leftBracket,
  minus,
  slash,
  dot,
  leftParen,
  rightParen,
  comma,
  equals,
  plus,
  semicolon,
  other,
  high,  // a byte of 0x80 or more: decode to know
};

constexpr std::array<CharClass, 256> makeClasses() {
  std::array<CharClass, 256> classes{};
  for (auto& c : classes) c = CharClass::other;
  for (int b = 0x80; b < 256; ++b) classes[b] = CharClass::high;
  for (int b = 'a'; b <= 'z'; ++b) classes[b] = CharClass::letter;
  for (int b = 'A'; b <= 'Z'; ++b) classes[b] = CharClass::letter;
  for (int b = '0'; b <= '9'; ++b) classes[b] = CharClass::digit;
  classes['N'] = classes['n'] = CharClass::nLetter;
  classes['_'] = CharClass::letter;
  classes[' '] = classes['\t'] = classes['\v'] = classes['\f'] = CharClass::blank;
  classes['\n'] = classes['\r'] = CharClass::lineEnd;
  classes['@'] = CharClass::at;
  classes['#'] = CharClass::hash;
  classes['\''] = CharClass::quote;
  classes['"'] = CharClass::doubleQuote;
  classes['['] = CharClass::leftBracket;
  classes['-'] = CharClass::minus;
  classes['/'] = CharClass::slash;
  classes['.'] = CharClass::dot;
  classes['('] = CharClass::leftParen;
  classes[')'] = CharClass::rightParen;
  classes[','] = CharClass::comma;
  classes['='] = CharClass::equals;
  classes['+'] = CharClass::plus;
  classes[';'] = CharClass::semicolon;
  return classes;
}

constexpr std::array<CharClass, 256> kClasses = makeClasses();

constexpr CharClass classOf(unsigned char byte) {
  return kClasses[byte];
}

constexpr bool isAsciiWordByte(unsigned char byte) {
  const CharClass c = classOf(byte);
  return c == CharClass::letter || c == CharClass::nLetter || c == CharClass::digit;
}

constexpr bool isIdentifierByte(unsigned char byte) {
  return isAsciiWordByte(byte) || byte == '@' || byte == '#' || byte == '$';
}

constexpr std::array<bool, 256> makeIdentifierBytes() {
  std::array<bool, 256> bytes{};
  for (int b = 0; b < 0x80; ++b) bytes[b] = isIdentifierByte(static_cast<unsigned char>(b));
  return bytes;
}

// ASCII identifier bytes, by table: the loop over a name's bytes is the lexer's busiest.
constexpr std::array<bool, 256> kIdentifierBytes = makeIdentifierBytes();

}  // namespace

CharacterStep stepCharacter(std::string_view text, std::size_t position) {
  const auto byte = static_cast<unsigned char>(text[position]);
  if (byte < 0x80) return {1, byte, false};
  if (const auto decoded = text::tryDecodeForward(text, position)) {
    return {decoded->length, decoded->codePoint, false};
  }
  std::size_t length = 1;
  while (position + length < text.size() &&
         text::isContinuationByte(static_cast<unsigned char>(text[position + length]))) {
    ++length;
  }
  return {length, 0, true};
}

Lexer::Lexer(std::string_view text, LexMode mode) : text_(text), mode_(mode) {
  if (mode == LexMode::code && text.starts_with("\xEF\xBB\xBF")) at_ = 3;
}

void Lexer::advance(std::size_t count) {
  at_ += count;
  position_.column += static_cast<std::uint32_t>(count);
}

void Lexer::advanceCharacter() {
  const auto byte = static_cast<unsigned char>(text_[at_]);
  if (byte == '\r' || byte == '\n') {
    // The LF of a CR LF ends no second line.
    if (!(byte == '\n' && at_ > 0 && text_[at_ - 1] == '\r')) ++position_.line;
    position_.column = 1;
    ++at_;
    return;
  }
  if (byte < 0x80) {
    advance(1);
    return;
  }
  const CharacterStep step = stepCharacter(text_, at_);
  if (step.malformed && !firstMalformed_) firstMalformed_ = position_;
  at_ += step.length;
  ++position_.column;
}

// The number of bytes from at that are ASCII, on one line and not stop: a column each.
std::size_t Lexer::asciiRun(std::size_t at, char stop) const {
  std::size_t end = at;
  while (end < text_.size()) {
    const auto byte = static_cast<unsigned char>(text_[end]);
    if (byte >= 0x80 || byte == '\r' || byte == '\n' || byte == static_cast<unsigned char>(stop)) break;
    ++end;
  }
  return end - at;
}

void Lexer::skipBlanks() {
  while (at_ < text_.size()) {
    const auto byte = static_cast<unsigned char>(text_[at_]);
    const CharClass c = classOf(byte);
    if (c == CharClass::blank || c == CharClass::lineEnd) {
      advanceCharacter();
    } else if (c == CharClass::high) {
      const CharacterStep step = stepCharacter(text_, at_);
      if (step.malformed || !text::isWhiteSpace(step.codePoint)) return;
      advanceCharacter();
    } else {
      return;
    }
  }
}

// Letters, digits, _, @, # and $, ASCII or not; stops at a malformed sequence.
void Lexer::takeWordCharacters() {
  while (at_ < text_.size()) {
    const auto byte = static_cast<unsigned char>(text_[at_]);
    if (byte < 0x80) {
      std::size_t end = at_;
      while (end < text_.size() && kIdentifierBytes[static_cast<unsigned char>(text_[end])]) ++end;
      advance(end - at_);
      if (end == text_.size() || static_cast<unsigned char>(text_[end]) < 0x80) return;
      continue;
    }
    const CharacterStep step = stepCharacter(text_, at_);
    if (step.malformed || !text::isWordCharacter(step.codePoint)) return;
    at_ += step.length;
    ++position_.column;
  }
}

TokenKind Lexer::takeIdentifier() {
  const char first = text_[at_];
  TokenKind kind = TokenKind::identifier;
  if (first == '@') kind = TokenKind::variable;
  if (first == '#') kind = TokenKind::temporary;
  advanceCharacter();  // a letter may take several bytes
  takeWordCharacters();
  return kind;
}

void Lexer::takeNumber() {
  takeWordCharacters();
  // A fraction: 1.5, not the dot of 1.Orders.
  if (at_ + 1 < text_.size() && text_[at_] == '.' &&
      classOf(static_cast<unsigned char>(text_[at_ + 1])) == CharClass::digit) {
    advance(1);
    takeWordCharacters();
  }
}

void Lexer::takeLineComment() {
  advance(2);
  while (at_ < text_.size() && classOf(static_cast<unsigned char>(text_[at_])) != CharClass::lineEnd) {
    advance(asciiRun(at_, '\n'));
    if (at_ < text_.size() && classOf(static_cast<unsigned char>(text_[at_])) != CharClass::lineEnd)
      advanceCharacter();
  }
}

void Lexer::takeBlockComment(Token& token) {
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

// From the opening delimiter (already passed) to the closing one; a doubled closing one is part of it.
void Lexer::takeQuoted(Token& token, char close, LexWarningKind warning) {
  while (at_ < text_.size()) {
    advance(asciiRun(at_, close));
    if (at_ == text_.size()) break;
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

std::optional<Token> Lexer::next() {
  for (;;) {
    skipBlanks();
    if (at_ >= text_.size()) return std::nullopt;
    Token token;
    token.begin = at_;
    token.position = position_;
    const auto byte = static_cast<unsigned char>(text_[at_]);
    const bool hasNext = at_ + 1 < text_.size();
    const char following = hasNext ? text_[at_ + 1] : '\0';
    CharClass c = classOf(byte);
    if (c == CharClass::high) {
      const CharacterStep step = stepCharacter(text_, at_);
      if (step.malformed) {
        advanceCharacter();
        token.kind = TokenKind::malformed;
        token.end = at_;
        return token;
      }
      c = !text::isWordCharacter(step.codePoint) ? CharClass::other
          : text::isDecimalDigit(step.codePoint) ? CharClass::digit
                                                 : CharClass::letter;
    }
    if (mode_ == LexMode::words) {
      switch (c) {
        case CharClass::letter:
        case CharClass::nLetter:
        case CharClass::at:
        case CharClass::hash:
          token.kind = takeIdentifier();
          break;
        case CharClass::digit:
          takeNumber();
          token.kind = TokenKind::number;
          break;
        case CharClass::dot:
          advance(1);
          token.kind = TokenKind::dot;
          break;
        default:
          advanceCharacter();
          continue;
      }
      token.end = at_;
      return token;
    }
    switch (c) {
      case CharClass::nLetter:
        if (following == '\'') {
          advance(2);
          token.kind = TokenKind::string;
          token.national = true;
          takeQuoted(token, '\'', LexWarningKind::unterminatedString);
          break;
        }
        [[fallthrough]];
      case CharClass::letter:
      case CharClass::at:
      case CharClass::hash:
        token.kind = takeIdentifier();
        break;
      case CharClass::digit:
        takeNumber();
        token.kind = TokenKind::number;
        break;
      case CharClass::quote:
        advance(1);
        token.kind = TokenKind::string;
        takeQuoted(token, '\'', LexWarningKind::unterminatedString);
        break;
      case CharClass::doubleQuote:
        advance(1);
        token.kind = TokenKind::quotedIdentifier;
        takeQuoted(token, '"', LexWarningKind::unterminatedQuotedIdentifier);
        break;
      case CharClass::leftBracket:
        advance(1);
        token.kind = TokenKind::quotedIdentifier;
        takeQuoted(token, ']', LexWarningKind::unterminatedQuotedIdentifier);
        break;
      case CharClass::minus:
        if (following == '-') {
          token.kind = TokenKind::lineComment;
          takeLineComment();
        } else {
          advance(1);
          token.kind = TokenKind::other;
        }
        break;
      case CharClass::slash:
        if (following == '*') {
          token.kind = TokenKind::blockComment;
          takeBlockComment(token);
        } else {
          advance(1);
          token.kind = TokenKind::other;
        }
        break;
      case CharClass::dot:
        advance(1), token.kind = TokenKind::dot;
        break;
      case CharClass::leftParen:
        advance(1), token.kind = TokenKind::leftParen;
        break;
      case CharClass::rightParen:
        advance(1), token.kind = TokenKind::rightParen;
        break;
      case CharClass::comma:
        advance(1), token.kind = TokenKind::comma;
        break;
      case CharClass::equals:
        advance(1), token.kind = TokenKind::equals;
        break;
      case CharClass::plus:
        advance(1), token.kind = TokenKind::plus;
        break;
      case CharClass::semicolon:
        advance(1), token.kind = TokenKind::semicolon;
        break;
      default:
        advanceCharacter();
        token.kind = TokenKind::other;
        break;
    }
    token.end = at_;
    return token;
  }
}

LexedText lexText(std::string_view text, LexMode mode) {
  LexedText lexed;
  Lexer lexer(text, mode);
  while (const auto token = lexer.next()) lexed.tokens.push_back(*token);
  lexed.warnings = lexer.warnings();
  lexed.firstMalformed = lexer.firstMalformed();
  return lexed;
}

TextPosition Locator::positionOf(std::size_t offset) {
  while (offset_ < offset && offset_ < text_.size()) {
    const auto byte = static_cast<unsigned char>(text_[offset_]);
    if (byte == '\r' || byte == '\n') {
      if (!(byte == '\n' && offset_ > 0 && text_[offset_ - 1] == '\r')) ++position_.line;
      position_.column = 1;
      ++offset_;
    } else {
      offset_ += stepCharacter(text_, offset_).length;
      ++position_.column;
    }
  }
  return position_;
}

}  // namespace deps
