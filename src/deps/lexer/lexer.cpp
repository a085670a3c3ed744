// The T-SQL lexer, in the manner of a hand-written tokenizer: one function picks the token kind from a
// table of character classes for the first byte and a switch, and each kind is taken in one loop that
// only moves forward. Nothing is ever re-read, so the time is linear in the text whatever it holds.
//
// Most of a script is words, one-byte tokens and the blanks between them, and these are read from bit
// masks rather than byte by byte: for the 64 bytes around the place reached, one mask a class (ASCII
// identifier bytes, blanks, line ends), made sixteen bytes at a time (lexer_blocks.h). From the place
// after the last token, the next token's start is the first byte that is no blank, and a word's end is
// the first end of a run of identifier bytes: both found at once, neither waiting for the other, and
// without a branch on the length of either. The line ends among the blanks are counted from their mask,
// an LF directly after a CR ending no second line. The bodies of strings, quoted identifiers and comments
// are skipped sixteen bytes at a time up to their next byte of interest (a closing delimiter, a line
// end, a byte of 0x80 or more). No column is counted on the way: a column is the distance from the
// line's origin, a byte offset that moves only at a line end and at a character of more than one byte
// (see origin_ in lexer.h), so only the longer characters are decoded one by one.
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

#include <algorithm>
#include <array>
#include <bit>

#include "deps/lexer/lexer_blocks.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace deps {
namespace {

using blocks::kBlock;

// What the first byte of a token makes of it.
enum class Start : std::uint8_t {
  word,     // ASCII letters but N, digits, _, @ and #: a word, of the kind in kKinds
  single,   // one byte, a token of the kind in kKinds (other for what has no kind of its own)
  nLetter,  // N or n: a word, or the start of N'...'
  quote,
  doubleQuote,
  leftBracket,
  minus,  // - or --
  slash,  // / or /*
  blank,  // blanks and line ends: never met at a token's start
  high,   // a byte of 0x80 or more: decode to know
};

constexpr std::array<Start, 256> makeStarts() {
  std::array<Start, 256> starts{};
  for (auto& start : starts) start = Start::single;
  for (int b = 0x80; b < 256; ++b) starts[b] = Start::high;
  for (int b = 'a'; b <= 'z'; ++b) starts[b] = Start::word;
  for (int b = 'A'; b <= 'Z'; ++b) starts[b] = Start::word;
  for (int b = '0'; b <= '9'; ++b) starts[b] = Start::word;
  for (const char b : {'_', '@', '#'}) starts[static_cast<unsigned char>(b)] = Start::word;
  starts['N'] = starts['n'] = Start::nLetter;
  for (const char b : {' ', '\t', '\v', '\f', '\r', '\n'})
    starts[static_cast<unsigned char>(b)] = Start::blank;
  starts['\''] = Start::quote;
  starts['"'] = Start::doubleQuote;
  starts['['] = Start::leftBracket;
  starts['-'] = Start::minus;
  starts['/'] = Start::slash;
  return starts;
}

constexpr std::array<Start, 256> kStarts = makeStarts();

constexpr std::array<TokenKind, 256> makeKinds() {
  std::array<TokenKind, 256> kinds{};
  for (auto& kind : kinds) kind = TokenKind::other;
  for (int b = 'a'; b <= 'z'; ++b) kinds[b] = TokenKind::identifier;
  for (int b = 'A'; b <= 'Z'; ++b) kinds[b] = TokenKind::identifier;
  for (int b = '0'; b <= '9'; ++b) kinds[b] = TokenKind::number;
  kinds['_'] = TokenKind::identifier;
  kinds['@'] = TokenKind::variable;
  kinds['#'] = TokenKind::temporary;
  kinds['.'] = TokenKind::dot;
  kinds['('] = TokenKind::leftParen;
  kinds[')'] = TokenKind::rightParen;
  kinds[','] = TokenKind::comma;
  kinds['='] = TokenKind::equals;
  kinds['+'] = TokenKind::plus;
  kinds[';'] = TokenKind::semicolon;
  return kinds;
}

constexpr std::array<TokenKind, 256> kKinds = makeKinds();

constexpr bool isIdentifierByte(char byte) {
  const Start start = kStarts[static_cast<unsigned char>(byte)];
  return start == Start::word || start == Start::nLetter || byte == '$';
}

constexpr bool isAsciiDigit(char byte) {
  return byte >= '0' && byte <= '9';
}

constexpr bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The character at a byte of 0x80 or more, decoded as text::tryDecodeForward does (no overlong form,
// surrogate or value past U+10FFFF; a sequence the end cuts off is malformed), without a call.
CharacterStep stepHigh(std::string_view text, std::size_t position) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + position;
  const std::size_t left = text.size() - position;
  const unsigned lead = bytes[0];
  if (lead >= 0xC2 && lead < 0xE0) {
    if (left >= 2 && isContinuation(bytes[1])) return {2, ((lead & 0x1Fu) << 6) | (bytes[1] & 0x3Fu), false};
  } else if (lead >= 0xE0 && lead < 0xF0) {
    if (left >= 3 && isContinuation(bytes[1]) && isContinuation(bytes[2])) {
      const char32_t value = ((lead & 0x0Fu) << 12) | ((bytes[1] & 0x3Fu) << 6) | (bytes[2] & 0x3Fu);
      if (value >= 0x800 && (value < 0xD800 || value > 0xDFFF)) return {3, value, false};
    }
  } else if (lead >= 0xF0 && lead < 0xF5) {
    if (left >= 4 && isContinuation(bytes[1]) && isContinuation(bytes[2]) && isContinuation(bytes[3])) {
      const char32_t value = ((lead & 0x07u) << 18) | ((bytes[1] & 0x3Fu) << 12) | ((bytes[2] & 0x3Fu) << 6) |
                             (bytes[3] & 0x3Fu);
      if (value >= 0x10000 && value <= 0x10FFFF) return {4, value, false};
    }
  }
  std::size_t length = 1;
  while (length < left && isContinuation(bytes[length])) ++length;
  return {length, 0, true};
}

// The bits set in a chunk's mask, without the library call that std::popcount becomes on CPUs assumed
// to have no POPCNT.
constexpr std::uint32_t bitCount(std::uint64_t mask) {
  mask = mask - ((mask >> 1) & 0x5555555555555555u);
  mask = (mask & 0x3333333333333333u) + ((mask >> 2) & 0x3333333333333333u);
  return static_cast<std::uint32_t>((((mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0Fu) * 0x0101010101010101u) >>
                                    56);
}

// The bits below bit count, which is less than 64.
constexpr std::uint64_t lowBits(unsigned count) {
  return (std::uint64_t{1} << count) - 1;
}

// The class masks of a chunk, a bit a byte, from the masks of its blocks that blockAt(start) gives.
struct ChunkMasks {
  std::uint64_t identifier = 0, blank = 0, cr = 0, lf = 0;
};

template <typename BlockAt>
ChunkMasks chunkMasks(BlockAt blockAt) {
  ChunkMasks chunk;
  for (std::size_t start = 0; start < 64; start += kBlock) {
    const blocks::ClassMasks masks = blockAt(start);
    chunk.identifier |= std::uint64_t{masks.identifier} << start;
    chunk.blank |= std::uint64_t{masks.blank} << start;
    chunk.cr |= std::uint64_t{masks.cr} << start;
    chunk.lf |= std::uint64_t{masks.lf} << start;
  }
  return chunk;
}

// The block at start of a text's last chunk, of size bytes: the bytes past the end are of no class, and
// only the block they cut short is read from a copy, the short texts of strings and comments are many.
blocks::ClassMasks lastClassMasks(const char* bytes, std::size_t size, std::size_t start) {
  if (start >= size) return {};
  if (size - start >= kBlock) return blocks::classMasks(bytes + start);
  std::array<char, kBlock> padded{};  // NUL: of no class
  std::copy(bytes + start, bytes + size, padded.begin());
  return blocks::classMasks(padded.data());
}

// Four bytes that end a run, besides every byte of 0x80 or more.
class StopBytes {
 public:
  explicit StopBytes(const std::array<char, 4>& bytes) : block_(bytes), bytes_(bytes) {}

  // The first stop in [p, end), or end.
  const char* find(const char* p, const char* end) const {
    for (; end - p >= static_cast<std::ptrdiff_t>(kBlock); p += kBlock) {
      if (const std::uint32_t stops = block_.matching(p)) return p + std::countr_zero(stops);
    }
    for (; p < end; ++p) {
      const char byte = *p;
      if (static_cast<unsigned char>(byte) >= 0x80 || byte == bytes_[0] || byte == bytes_[1] ||
          byte == bytes_[2] || byte == bytes_[3]) {
        return p;
      }
    }
    return end;
  }

 private:
  blocks::Stops block_;
  std::array<char, 4> bytes_;
};

}  // namespace

CharacterStep stepCharacter(std::string_view text, std::size_t position) {
  const auto byte = static_cast<unsigned char>(text[position]);
  if (byte < 0x80) return {1, byte, false};
  return stepHigh(text, position);
}

Lexer::Lexer(std::string_view text, LexMode mode) : text_(text), mode_(mode) {
  if (mode == LexMode::code && text.starts_with("\xEF\xBB\xBF")) at_ = 3;
  origin_ = at_ - 1;  // wraps at 0: only differences of offsets are ever taken
}

void Lexer::passLineEnd(std::size_t at) {
  // The LF of a CR LF ends no second line.
  if (!(text_[at] == '\n' && at > 0 && text_[at - 1] == '\r')) ++line_;
  origin_ = at;
}

void Lexer::passCharacter(const CharacterStep& step) {
  if (step.malformed && !firstMalformed_) firstMalformed_ = position();
  origin_ += step.length - 1;
  at_ += step.length;
}

void Lexer::loadChunk() {
  const std::size_t base = at_ & ~(kChunk - 1);
  const char* const bytes = text_.data() + base;
  const std::size_t size = text_.size() - base;
  const ChunkMasks masks =
      size >= kChunk
          ? chunkMasks([bytes](std::size_t start) { return blocks::classMasks(bytes + start); })
          : chunkMasks([bytes, size](std::size_t start) { return lastClassMasks(bytes, size, start); });
  // The LF of a CR LF ends no second line, the CR before it perhaps the last byte of the chunk before.
  // A word that ends at the chunk's first byte began in the chunk before, which had no end for it.
  const std::uint64_t crBefore = (masks.cr << 1) | (base > 0 && text_[base - 1] == '\r' ? 1u : 0u);
  chunk_ = {base,        masks.identifier,    (masks.identifier << 1) & ~masks.identifier,
            masks.blank, masks.cr | masks.lf, masks.cr | (masks.lf & ~crBefore)};
}

// The line ends among the bits of run, a stretch of blanks in the chunk that holds some. Apart from
// next(), whose registers it would crowd.
[[gnu::noinline]] void Lexer::passLineEnds(std::uint64_t run) {
  line_ += bitCount(chunk_.newLines & run);
  origin_ = chunk_.base + 63 - static_cast<unsigned>(std::countl_zero(chunk_.lineEnds & run));
}

// Letters, digits, _, @, # and $, ASCII or not; stops at a malformed sequence.
void Lexer::takeWordCharacters() {
  while (at_ < text_.size()) {
    if (at_ - chunk_.base >= kChunk) loadChunk();
    const std::uint64_t stops = ~chunk_.identifier >> (at_ - chunk_.base);
    if (stops == 0) {
      at_ = chunk_.base + kChunk;
      continue;
    }
    at_ += static_cast<std::size_t>(std::countr_zero(stops));
    if (at_ == text_.size() || static_cast<unsigned char>(text_[at_]) < 0x80) return;
    const CharacterStep step = stepHigh(text_, at_);
    if (step.malformed || !text::isWordCharacter(step.codePoint)) return;
    passCharacter(step);
  }
}

// A fraction after a number: 1.5, not the dot of 1.Orders.
void Lexer::takeFraction() {
  if (at_ + 1 < text_.size() && text_[at_] == '.' && isAsciiDigit(text_[at_ + 1])) {
    ++at_;
    takeWordCharacters();
  }
}

void Lexer::takeLineComment() {
  const StopBytes stops({'\r', '\n', '\r', '\n'});
  const char* const begin = text_.data();
  const char* const end = begin + text_.size();
  at_ += 2;
  for (;;) {
    at_ = static_cast<std::size_t>(stops.find(begin + at_, end) - begin);
    if (at_ == text_.size() || text_[at_] == '\r' || text_[at_] == '\n') return;
    passCharacter(stepHigh(text_, at_));
  }
}

void Lexer::takeBlockComment(Token& token) {
  const StopBytes stops({'/', '*', '\r', '\n'});
  const char* const begin = text_.data();
  const char* const end = begin + text_.size();
  at_ += 2;
  std::size_t depth = 1;
  for (;;) {
    at_ = static_cast<std::size_t>(stops.find(begin + at_, end) - begin);
    if (at_ == text_.size()) break;
    const char byte = text_[at_];
    const char following = at_ + 1 < text_.size() ? text_[at_ + 1] : '\0';
    if (byte == '/') {
      ++at_;
      if (following == '*') {
        ++depth;
        ++at_;
      }
    } else if (byte == '*') {
      ++at_;
      if (following == '/') {
        ++at_;
        if (--depth == 0) return;
      }
    } else if (byte == '\r' || byte == '\n') {
      passLineEnd(at_++);
    } else {
      passCharacter(stepHigh(text_, at_));
    }
  }
  token.terminated = false;
  warnings_.push_back({LexWarningKind::unterminatedComment, token.position});
}

// From the opening delimiter (already passed) to the closing one; a doubled closing one is part of it.
void Lexer::takeQuoted(Token& token, char close, LexWarningKind warning) {
  const StopBytes stops({close, '\r', '\n', close});
  const char* const begin = text_.data();
  const char* const end = begin + text_.size();
  for (;;) {
    at_ = static_cast<std::size_t>(stops.find(begin + at_, end) - begin);
    if (at_ == text_.size()) break;
    const char byte = text_[at_];
    if (byte == close) {
      if (at_ + 1 < text_.size() && text_[at_ + 1] == close) {
        token.hasEscapes = true;
        at_ += 2;
        continue;
      }
      ++at_;
      return;
    }
    if (byte == '\r' || byte == '\n') {
      passLineEnd(at_++);
    } else {
      passCharacter(stepHigh(text_, at_));
    }
  }
  token.terminated = false;
  warnings_.push_back({warning, token.position});
}

// A character of 0x80 or more at a token's start, decoded: a blank, a malformed one, or the start of
// a word, a number or a token of its own. False for a blank or, in words, a character that is no token.
bool Lexer::takeHigh(Token& token) {
  const CharacterStep step = stepHigh(text_, at_);
  const bool blank = !step.malformed && text::isWhiteSpace(step.codePoint);
  const bool word = !step.malformed && !blank && text::isWordCharacter(step.codePoint);
  passCharacter(step);
  if (blank || (!word && !step.malformed && mode_ == LexMode::words)) return false;
  if (step.malformed) {
    token.kind = TokenKind::malformed;
  } else if (!word) {
    token.kind = TokenKind::other;
  } else if (text::isDecimalDigit(step.codePoint)) {
    takeWordCharacters();
    takeFraction();
    token.kind = TokenKind::number;
  } else {
    takeWordCharacters();
    token.kind = TokenKind::identifier;
  }
  return true;
}

// In a comment's words, where only words and dots are tokens: false for a byte that makes none.
bool Lexer::takeInWords(Token& token) {
  const char byte = text_[at_];
  const Start start = kStarts[static_cast<unsigned char>(byte)];
  if (start == Start::word || start == Start::nLetter) {
    token.kind = kKinds[static_cast<unsigned char>(byte)];
    takeWordCharacters();
    if (token.kind == TokenKind::number) takeFraction();
    return true;
  }
  if (byte == '.') {
    ++at_;
    token.kind = TokenKind::dot;
    return true;
  }
  if (start == Start::high) return takeHigh(token);
  ++at_;
  return false;
}

// [name] of one ASCII word, the common bracketed name, from the end of the word after the [ (the first
// of wordEnds); false, having taken nothing, for any other.
bool Lexer::takeBracketedWord(std::uint64_t wordEnds) {
  if (wordEnds == 0) return false;
  const std::size_t end = chunk_.base + static_cast<unsigned>(std::countr_zero(wordEnds));
  const bool closed =
      end < text_.size() && text_[end] == ']' && (end + 1 == text_.size() || text_[end + 1] != ']');
  // The word must start right after the [: only then is it all that the brackets hold.
  if (!closed || !isIdentifierByte(text_[at_ + 1])) return false;
  at_ = end + 1;
  return true;
}

// Every token but the words and one-byte tokens of code; false for what makes none. Apart from next(),
// whose registers it would crowd.
[[gnu::noinline]] bool Lexer::takeOthers(Token& token) {
  if (mode_ == LexMode::words) return takeInWords(token);
  const char following = at_ + 1 < text_.size() ? text_[at_ + 1] : '\0';
  switch (kStarts[static_cast<unsigned char>(text_[at_])]) {
    case Start::nLetter:
      if (following == '\'') {
        at_ += 2;
        token.kind = TokenKind::string;
        token.national = true;
        takeQuoted(token, '\'', LexWarningKind::unterminatedString);
      } else {
        takeWordCharacters();
        token.kind = TokenKind::identifier;
      }
      return true;
    case Start::quote:
      ++at_;
      token.kind = TokenKind::string;
      takeQuoted(token, '\'', LexWarningKind::unterminatedString);
      return true;
    case Start::doubleQuote:
      ++at_;
      token.kind = TokenKind::quotedIdentifier;
      takeQuoted(token, '"', LexWarningKind::unterminatedQuotedIdentifier);
      return true;
    case Start::leftBracket:
      ++at_;
      token.kind = TokenKind::quotedIdentifier;
      takeQuoted(token, ']', LexWarningKind::unterminatedQuotedIdentifier);
      return true;
    case Start::minus:
      if (following != '-') break;
      token.kind = TokenKind::lineComment;
      takeLineComment();
      return true;
    case Start::slash:
      if (following != '*') break;
      token.kind = TokenKind::blockComment;
      takeBlockComment(token);
      return true;
    case Start::high:
      return takeHigh(token);
    default:  // - or / alone
      break;
  }
  ++at_;
  token.kind = TokenKind::other;
  return true;
}

std::optional<Token> Lexer::next() {
  // Built where the caller receives it: a token assembled apart and copied whole would be read back
  // before its narrower stores have landed.
  std::optional<Token> result(std::in_place);
  Token& token = *result;
  for (;;) {
    if (at_ >= text_.size()) {
      result.reset();
      return result;
    }
    if (at_ - chunk_.base >= kChunk) loadChunk();
    // The next token's start, and its end should it be an ASCII word: the first end of a run of
    // identifier bytes after at_, since only blanks lie between. Neither waits for the other.
    const auto shift = static_cast<unsigned>(at_ - chunk_.base);
    const std::uint64_t ahead = ~lowBits(shift);
    const std::uint64_t nonBlank = ~chunk_.blank & ahead;
    const std::uint64_t wordEnds = chunk_.wordEnds & (ahead << 1);
    if (nonBlank == 0) {  // blanks to the chunk's end
      if ((chunk_.lineEnds & ahead) != 0) passLineEnds(ahead);
      at_ = chunk_.base + kChunk;
      continue;
    }
    const auto first = static_cast<unsigned>(std::countr_zero(nonBlank));
    const std::uint64_t blanks = ahead & lowBits(first);
    if (const std::uint64_t ends = chunk_.lineEnds & blanks) {
      // Mostly one line end, or a CR LF: one new line, counted here.
      const std::uint64_t starts = chunk_.newLines & blanks;
      if (starts != 0 && (starts & (starts - 1)) == 0) {
        ++line_;
        origin_ = chunk_.base + 63 - static_cast<unsigned>(std::countl_zero(ends));
      } else {
        passLineEnds(blanks);
      }
    }
    at_ = chunk_.base + first;
    if (at_ >= text_.size()) continue;  // the padding past the end
    token.begin = at_;
    token.position = position();
    const auto byte = static_cast<unsigned char>(text_[at_]);
    const Start start = mode_ == LexMode::code ? kStarts[byte] : Start::high;
    if (start == Start::word) {
      token.kind = kKinds[byte];
      if (wordEnds != 0) at_ = chunk_.base + static_cast<unsigned>(std::countr_zero(wordEnds));
      // A word that goes on past the chunk or into a longer character.
      if (wordEnds == 0 || (at_ < text_.size() && static_cast<unsigned char>(text_[at_]) >= 0x80)) {
        takeWordCharacters();
      }
      if (token.kind == TokenKind::number) takeFraction();
    } else if (start == Start::single) {
      token.kind = kKinds[byte];
      ++at_;
    } else if (start == Start::leftBracket && takeBracketedWord(wordEnds)) {
      token.kind = TokenKind::quotedIdentifier;
    } else if (!takeOthers(token)) {
      continue;
    }
    token.end = at_;
    return result;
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
  const StopBytes stops({'\r', '\n', '\r', '\n'});
  const char* const begin = text_.data();
  const std::size_t end = std::min(offset, text_.size());
  while (offset_ < end) {
    const auto stop = static_cast<std::size_t>(stops.find(begin + offset_, begin + end) - begin);
    position_.column += static_cast<std::uint32_t>(stop - offset_);
    offset_ = stop;
    if (offset_ == end) break;
    const char byte = text_[offset_];
    if (byte == '\r' || byte == '\n') {
      if (!(byte == '\n' && offset_ > 0 && text_[offset_ - 1] == '\r')) ++position_.line;
      position_.column = 1;
      ++offset_;
    } else {
      offset_ += stepHigh(text_, offset_).length;
      ++position_.column;
    }
  }
  return position_;
}

}  // namespace deps
