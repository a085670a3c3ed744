// The lexer against the plain reference lexer of testing/reference_lexer.h on generated and hostile
// texts: random bytes, random mixes of T-SQL pieces, non-ASCII letters, blanks and digits, malformed
// sequences, every kind of line end, constructs left open, long runs that cross the scans' blocks, and
// every text cut short at many places. Both lexers must give the same tokens, the same warnings and the
// same first malformed place after every token, in code and in words. Each text is lexed from a buffer
// of its exact size, so that a scan reading past the end is caught under the address sanitizer.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include "deps/lexer/lexer.h"
#include "deps/lexer/testing/reference_lexer.h"

namespace deps {
namespace {

using testing_support::ReferenceLexer;
using namespace std::string_view_literals;

// A text as a C string literal, for failure messages.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"') {
      out += c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      out += code;
    }
  }
  return out;
}

std::string describe(const Token& t) {
  return "kind " + std::to_string(static_cast<int>(t.kind)) + " national " + std::to_string(t.national) +
         " escapes " + std::to_string(t.hasEscapes) + " terminated " + std::to_string(t.terminated) +
         " bytes " + std::to_string(t.begin) + "-" + std::to_string(t.end) + " at " +
         std::to_string(t.position.line) + ":" + std::to_string(t.position.column);
}

// Lexes text with both lexers in step; the first difference as a message, or nothing.
std::optional<std::string> firstDifference(std::string_view text, LexMode mode) {
  Lexer fast(text, mode);
  ReferenceLexer model(text, mode);
  for (std::size_t index = 0;; ++index) {
    const std::optional<Token> a = fast.next();
    const std::optional<Token> b = model.next();
    const std::string where = "token " + std::to_string(index) + ": ";
    if (a.has_value() != b.has_value()) {
      return where + (a ? "the lexer gives " + describe(*a) : "the lexer ends") + ", the reference " +
             (b ? "gives " + describe(*b) : "ends");
    }
    if (a && *a != *b) return where + describe(*a) + " against " + describe(*b);
    if (fast.warnings() != model.warnings()) return where + "the warnings differ";
    if (fast.firstMalformed() != model.firstMalformed()) return where + "first malformed differs";
    if (!a) return std::nullopt;
  }
}

// Every offset's character step, and places asked of a Locator in increasing order, as the reference
// counts them.
std::optional<std::string> firstCountingDifference(std::string_view text, std::mt19937& random) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const CharacterStep a = stepCharacter(text, at);
    const CharacterStep b = testing_support::referenceStep(text, at);
    if (a.length != b.length || a.codePoint != b.codePoint || a.malformed != b.malformed) {
      return "stepCharacter differs at byte " + std::to_string(at);
    }
  }
  const std::size_t from = text.empty() ? 0 : random() % text.size();
  const TextPosition start{3, 7};
  Locator locator(text, from, start);
  for (std::size_t offset = from; offset <= text.size() + 1; offset += random() % 24) {
    const TextPosition expected = testing_support::referencePositionOf(text, from, start, offset);
    if (locator.positionOf(offset) != expected) {
      return "Locator from byte " + std::to_string(from) + " differs at byte " + std::to_string(offset);
    }
  }
  return std::nullopt;
}

// Holds a text in a buffer of exactly its size, so that a read past its end leaves the allocation.
class ExactText {
 public:
  explicit ExactText(std::string_view text) : bytes_(new char[text.size() + (text.empty() ? 1 : 0)]) {
    std::copy(text.begin(), text.end(), bytes_.get());
    view_ = std::string_view(bytes_.get(), text.size());
  }
  std::string_view view() const { return view_; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::string_view view_;
};

void expectSame(std::string_view text) {
  const ExactText exact(text);
  for (const LexMode mode : {LexMode::code, LexMode::words}) {
    const std::optional<std::string> difference = firstDifference(exact.view(), mode);
    ASSERT_FALSE(difference.has_value()) << (mode == LexMode::code ? "code" : "words") << ", " << *difference
                                         << "\ntext \"" << escaped(text) << "\"";
  }
}

class TextGenerator {
 public:
  explicit TextGenerator(std::uint32_t seed) : random_(seed) {}

  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  std::mt19937& random() { return random_; }

  std::string randomBytes(std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += static_cast<char>(random_() & 0xFF);
    return text;
  }

  // Pieces of T-SQL, text and hostile bytes in any order; now and then a long run of one piece, so that
  // runs cross the 16-byte blocks and the ends of the text at every offset.
  std::string pieces(std::size_t count) {
    // Openers and closers of every construct, alone and doubled.
    static const std::string_view kDelimiters[] = {"--", "/*", "*/", "/", "*",  "-",  "'",    "''",   "N'",
                                                   "n'", "N",  "[",  "]", "]]", "\"", "\"\"", "[dbo]"};
    // Words and what continues or starts them, one-byte tokens and other characters.
    static const std::string_view kWords[] = {
        "Orders", "dbo", "x", "_", "a1", "@", "@@", "#", "##", "$",  "1", "1.5",  "2.",   "0x1F", ".",
        "(",      ")",   ",", "=", "+",  ";", "!",  "<", "`",  "\\", "{", "\x7F", "\x01", "\0"sv};
    // Blanks and line ends.
    static const std::string_view kBlanks[] = {" ",  "  ", "\t",   "\v",   "\f",
                                               "\r", "\n", "\r\n", "\n\r", "\r\r\n"};
    // Non-ASCII letters, marks, digits, blanks and other characters, a byte order mark among them.
    static const std::string_view kUnicode[] = {
        "\xC3\xA9",     "Gr\u00f6\u00dfe",  "\xCE\xA9",     "\xE5\xAE\x8C", "\xD9\xA3",
        "e\xCC\x81",    "\xF0\x9D\x90\x80", "\xC2\xA0",     "\xE3\x80\x80", "\xE2\x80\xA8",
        "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "\xE2\x80\x8B"};
    // Malformed: stray continuations, lone leads, overlong, surrogate, too large, cut off.
    static const std::string_view kMalformed[] = {
        "\xFF",        "\x80",         "\x80\x80\xBF",     "\xC3",         "\xC0\x80",
        "\xE2\x82",    "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF0\x9F\x98", "\xF8\x88\x80\x80\x80",
        "\xC3\xA9\x80"};
    static const std::span<const std::string_view> kKinds[] = {kDelimiters, kWords,   kWords,
                                                               kBlanks,     kUnicode, kMalformed};
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      const std::span<const std::string_view> kind = kKinds[pick(std::size(kKinds))];
      const std::string_view piece = kind[pick(kind.size())];
      const std::size_t times = pick(12) == 0 ? 1 + pick(40) : 1;
      for (std::size_t t = 0; t < times; ++t) text += piece;
    }
    return text;
  }

 private:
  std::mt19937 random_;
};

TEST(LexerDifferential, AgreesOnRandomBytes) {
  TextGenerator generator(1);
  for (int i = 0; i < 3000; ++i)
    ASSERT_NO_FATAL_FAILURE(expectSame(generator.randomBytes(generator.pick(80))));
}

TEST(LexerDifferential, AgreesOnMixesOfPieces) {
  TextGenerator generator(2);
  for (int i = 0; i < 6000; ++i) ASSERT_NO_FATAL_FAILURE(expectSame(generator.pieces(generator.pick(60))));
}

TEST(LexerDifferential, AgreesOnTextsCutAnywhere) {
  TextGenerator generator(3);
  for (int i = 0; i < 150; ++i) {
    const std::string text = generator.pieces(20 + generator.pick(30));
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
      ASSERT_NO_FATAL_FAILURE(expectSame(std::string_view(text).substr(0, cut)));
  }
}

// Each construct with a body of every length from 0 to past two blocks, the body a mix of one filler
// and one interesting character at each place, then the construct's end or nothing.
TEST(LexerDifferential, AgreesOnBodiesOfEveryLength) {
  const char* const kOpeners[] = {"", "'", "N'", "[", "\"", "--", "/*", "@", "#", "x", "1", " ", "\r\n"};
  const char* const kFillers[] = {"a", " ", "\t", "\xC3\xA9", "-"};
  const char* const kInsides[] = {"'",  "''", "]",    "]]",       "\"",       "*/", "/*",
                                  "\r", "\n", "\xFF", "\xE2\x82", "\xC2\xA0", "$",  "."};
  const char* const kEnds[] = {"", "'", "]", "\"", "*/", "\n", " x"};
  for (const char* opener : kOpeners) {
    for (const char* filler : kFillers) {
      for (std::size_t length = 0; length <= 40; ++length) {
        for (const char* inside : kInsides) {
          for (const char* end : kEnds) {
            std::string body;
            for (std::size_t i = 0; i < length; ++i) body += filler;
            const std::size_t place = length == 0 ? 0 : (length * 7) % (body.size() + 1);
            ASSERT_NO_FATAL_FAILURE(
                expectSame(std::string(opener) + body.substr(0, place) + inside + body.substr(place) + end));
          }
        }
        std::string plain(opener);
        for (std::size_t i = 0; i < length; ++i) plain += filler;
        ASSERT_NO_FATAL_FAILURE(expectSame(plain));
      }
    }
  }
}

TEST(LexerDifferential, AgreesOnLongTexts) {
  TextGenerator generator(5);
  for (int i = 0; i < 200; ++i)
    ASSERT_NO_FATAL_FAILURE(expectSame(generator.pieces(200 + generator.pick(1800))));
}

// Every piece at every offset around the first two edges of 64-byte chunks, after fillers that run up
// to it (a word, blanks, line ends, one-byte tokens), so that runs and line ends cross the edges.
TEST(LexerDifferential, AgreesAcrossChunkEdges) {
  const char* const kFillers[] = {"a", " ", "\r\n", "\n", ".", "\xC3\xA9"};
  const char* const kPieces[] = {"\r\n", "\n",     "\r",    "ab",       "a b",  "\xC3\xA9x", "\xFF",
                                 "'x'",  "--c\n",  "/*c*/", "1.5",      "$x",   "N'x'",      " ",
                                 "[ab]", "[a]]b]", "[a b]", "[ab\xFF]", "[$a]", "[ab",       "\t\r\n  x"};
  for (const char* filler : kFillers) {
    for (std::size_t count = 0; count <= 140; ++count) {
      std::string prefix;
      while (prefix.size() < count) prefix += filler;
      for (const char* piece : kPieces) {
        ASSERT_NO_FATAL_FAILURE(expectSame(prefix + piece));
        ASSERT_NO_FATAL_FAILURE(expectSame(prefix + piece + "x "));
      }
    }
  }
}

// Every lead byte above 0x7F before continuations, ASCII and other leads at each range's edge, cut off
// at every length: the steps that the decoder's rules (overlong, surrogate, past U+10FFFF) tell apart.
TEST(LexerDifferential, StepsEverySequenceAsTheReference) {
  const unsigned char kFollowers[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (const unsigned char a : kFollowers) {
      for (const unsigned char b : kFollowers) {
        for (const unsigned char c : kFollowers) {
          const char bytes[] = {static_cast<char>(lead), static_cast<char>(a), static_cast<char>(b),
                                static_cast<char>(c), static_cast<char>(0x80)};
          for (std::size_t length = 1; length <= sizeof bytes; ++length) {
            const ExactText exact(std::string_view(bytes, length));
            const CharacterStep step = stepCharacter(exact.view(), 0);
            const CharacterStep expected = testing_support::referenceStep(exact.view(), 0);
            ASSERT_TRUE(step.length == expected.length && step.codePoint == expected.codePoint &&
                        step.malformed == expected.malformed)
                << "\"" << escaped(exact.view()) << "\"";
          }
        }
      }
    }
  }
}

TEST(LexerDifferential, CountsCharactersAndPlacesAsTheReference) {
  TextGenerator generator(4);
  for (int i = 0; i < 2000; ++i) {
    const std::string text = i % 2 == 0 ? generator.pieces(generator.pick(50)) : generator.randomBytes(60);
    const ExactText exact(text);
    const std::optional<std::string> difference = firstCountingDifference(exact.view(), generator.random());
    ASSERT_FALSE(difference.has_value()) << *difference << "\ntext \"" << escaped(text) << "\"";
  }
}

}  // namespace
}  // namespace deps
