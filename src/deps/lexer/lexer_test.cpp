/*
 * Runs the lexer over small T-SQL texts and compares everything it reports with strings written by
 * hand. A text passes through lexText, and describe flattens the tokens, warnings and first
 * malformed place into one line, so a missing token, a shifted column or an unexpected warning
 * fails the same comparison. Tables of text and expected line drive the tests of code mode, of the
 * edges of the 64-byte chunks and of word mode. The Locator is asked for its places directly.
 */
#include "deps/lexer/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace deps {
namespace {

// These short names are the vocabulary of the expected strings, so changing one means changing the
// tables below. With no default case, a compiler that checks enum switches can point out a kind
// left without a name.
const char* kindName(TokenKind kind) {
  switch (kind) {
    case TokenKind::identifier:
      return "id";
    case TokenKind::quotedIdentifier:
      return "qid";
    case TokenKind::variable:
      return "var";
    case TokenKind::temporary:
      return "tmp";
    case TokenKind::string:
      return "str";
    case TokenKind::lineComment:
      return "line";
    case TokenKind::blockComment:
      return "block";
    case TokenKind::number:
      return "num";
    case TokenKind::dot:
      return "dot";
    case TokenKind::leftParen:
      return "(";
    case TokenKind::rightParen:
      return ")";
    case TokenKind::comma:
      return ",";
    case TokenKind::equals:
      return "=";
    case TokenKind::plus:
      return "+";
    case TokenKind::semicolon:
      return ";";
    case TokenKind::other:
      return "other";
    case TokenKind::malformed:
      return "bad";
  }
  // Reached only by a value that matches no case above.
  return "?";
}

const char* warningName(LexWarningKind kind) {
  switch (kind) {
    case LexWarningKind::unterminatedComment:
      return "comment";
    case LexWarningKind::unterminatedString:
      return "string";
    case LexWarningKind::unterminatedQuotedIdentifier:
      return "quoted";
  }
  return "?";
}

// Tokens as kind[text]@line:column, then warnings as !kind@line:column, then ?line:column for the first
// malformed sequence.
std::string describe(std::string_view text, LexMode mode = LexMode::code) {
  const LexedText lexed = lexText(text, mode);
  std::string out;
  const auto place = [](TextPosition p) { return std::to_string(p.line) + ":" + std::to_string(p.column); };
  for (const Token& token : lexed.tokens) {
    if (!out.empty()) out += ' ';
    out += kindName(token.kind);
    out += '[';
    // begin and end count bytes while the printed column counts characters: in "éé x" the x begins
    // at byte 5 but stands at column 4.
    out += text.substr(token.begin, token.end - token.begin);
    out += ']';
    out += '@' + place(token.position);
  }
  // Warnings follow all tokens, wherever they arose, and carry the place where the open construct
  // begins, not the end of the text.
  for (const LexWarning& warning : lexed.warnings)
    out += std::string(" !") + warningName(warning.kind) + '@' + place(warning.position);
  // Two malformed tokens still give one such mark: "\xE2\x82z \x80\x80y" ends in ?1:1 alone.
  if (lexed.firstMalformed) out += " ?" + place(*lexed.firstMalformed);
  return out;
}

// Both are read up to their first zero byte, so a text holding one would be cut there.
struct LexCase {
  const char* text;
  const char* expected;
};

TEST(Lexer, TakesEveryStateToItsEdge) {
  const LexCase cases[] = {
      // identifiers, variables, temporaries
      {"Orders", "id[Orders]@1:1"},
      {"a$b_1 @v #t ##g @@rowcount",
       "id[a$b_1]@1:1 var[@v]@1:7 tmp[#t]@1:10 tmp[##g]@1:13 var[@@rowcount]@1:17"},
      {"x@y#z", "id[x@y#z]@1:1"},
      {"$x", "other[$]@1:1 id[x]@1:2"},
      {"1Orders 1.5 1.Orders", "num[1Orders]@1:1 num[1.5]@1:9 num[1]@1:13 dot[.]@1:14 id[Orders]@1:15"},
      {"dbo . Orders", "id[dbo]@1:1 dot[.]@1:5 id[Orders]@1:7"},
      {"émile Ωx ٣a", "id[émile]@1:1 id[Ωx]@1:7 num[٣a]@1:10"},
      {"(a,b)=c+d;",
       "([(]@1:1 id[a]@1:2 ,[,]@1:3 id[b]@1:4 )[)]@1:5 =[=]@1:6 id[c]@1:7 +[+]@1:8 id[d]@1:9 ;[;]@1:10"},
      // strings
      {"'it''s' x", "str['it''s']@1:1 id[x]@1:9"},
      {"N'Ω' n'x' Nx", "str[N'Ω']@1:1 str[n'x']@1:6 id[Nx]@1:11"},
      {"''''", "str['''']@1:1"},
      {"'open", "str['open]@1:1 !string@1:1"},
      {"'ends with doubled''", "str['ends with doubled'']@1:1 !string@1:1"},
      // quoted identifiers
      {"[a]]b] \"c\"\"d\"", "qid[[a]]b]]@1:1 qid[\"c\"\"d\"]@1:8"},
      {"[open", "qid[[open]@1:1 !quoted@1:1"},
      {"\"open", "qid[\"open]@1:1 !quoted@1:1"},
      // comments
      {"a -- b 'c\nd", "id[a]@1:1 line[-- b 'c]@1:3 id[d]@2:1"},
      {"a-b", "id[a]@1:1 other[-]@1:2 id[b]@1:3"},
      {"/* a /* b */ c */ d", "block[/* a /* b */ c */]@1:1 id[d]@1:19"},
      {"/* a /* b */ c", "block[/* a /* b */ c]@1:1 !comment@1:1"},
      {"/*/ x */y", "block[/*/ x */]@1:1 id[y]@1:9"},
      {"/* '[ */ x", "block[/* '[ */]@1:1 id[x]@1:10"},
      {"--x", "line[--x]@1:1"},
      // line ends: LF, CR LF and a lone CR, in comments and strings too
      {"a\r\nb\rc\nd", "id[a]@1:1 id[b]@2:1 id[c]@3:1 id[d]@4:1"},
      {"-- x\r\ny", "line[-- x]@1:1 id[y]@2:1"},
      {"-- x\ry", "line[-- x]@1:1 id[y]@2:1"},
      {"/* \r\n\r */ y", "block[/* \r\n\r */]@1:1 id[y]@3:5"},
      {"'a\r\nb' y", "str['a\r\nb']@1:1 id[y]@2:4"},
      // a byte order mark, columns in characters
      {"\xEF\xBB\xBF"
       "a",
       "id[a]@1:1"},
      {"éé x", "id[éé]@1:1 id[x]@1:4"},
      {"\xC2\xA0x", "id[x]@1:2"},
      // malformed sequences: one character, no part of an identifier, recorded once
      {"ab\xFFz", "id[ab]@1:1 bad[\xFF]@1:3 id[z]@1:4 ?1:3"},
      {"\xE2\x82z \x80\x80y", "bad[\xE2\x82]@1:1 id[z]@1:2 bad[\x80\x80]@1:4 id[y]@1:5 ?1:1"},
      {"'a\xFF' x", "str['a\xFF']@1:1 id[x]@1:6 ?1:3"},
      {"[a\xFF] x", "qid[[a\xFF]]@1:1 id[x]@1:6 ?1:3"},
      {"-- \xFF\nx", "line[-- \xFF]@1:1 id[x]@2:1 ?1:4"},
      {"/*\xC0\x80*/x", "block[/*\xC0\x80*/]@1:1 id[x]@1:6 ?1:3"},
      {"'\xFF", "str['\xFF]@1:1 !string@1:1 ?1:2"},
      {"", ""},
  };
  // A mismatch doesn't stop the loop, so one run shows every failing text.
  for (const LexCase& c : cases) EXPECT_EQ(describe(c.text), c.expected) << c.text;
}

// The lexer reads blanks and words 64 bytes at a time: runs and line ends that cross those edges.
TEST(Lexer, CountsAcrossTheEdgesOfItsBlocks) {
  // 63 bytes put the next one at byte 63, the last of the first chunk. In the first case the CR
  // lands there and the LF at byte 64, yet they must count as one line end, which puts b at 2:1.
  const std::string blanks(63, ' ');
  // The word has to go on into the second chunk as a single token. With é after it, c is at column
  // 67, where counting bytes would give 68.
  const std::string word(63, 'a');
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {blanks + "\r\nb", "id[b]@2:1"},
      {blanks + "\r\rb", "id[b]@3:1"},
      {blanks + " \n\r\nb", "id[b]@3:1"},
      {word + "bc d", "id[" + word + "bc]@1:1 id[d]@1:67"},
      {word + "\xC3\xA9" + "b c", "id[" + word + "\xC3\xA9" + "b]@1:1 id[c]@1:67"},
      {blanks + "[dbo].[x y] z", "qid[[dbo]]@1:64 dot[.]@1:69 qid[[x y]]@1:70 id[z]@1:76"},
      {blanks + "[a]]b]", "qid[[a]]b]]@1:64"},
      {blanks + std::string(70, '\t') + "x", "id[x]@1:134"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(c.text), c.expected) << c.text;
}

// Quotes, brackets and comment marks merely separate here, so 'x' yields a plain x at column 18,
// after its quote. Variables, temporaries, numbers and malformed sequences still come out as
// tokens.
TEST(Lexer, WordModeKeepsOnlyWordsAndDots) {
  const LexCase cases[] = {
      {"see dbo.Orders, 'x' [y]", "id[see]@1:1 id[dbo]@1:5 dot[.]@1:8 id[Orders]@1:9 id[x]@1:18 id[y]@1:22"},
      {"@v #t 12 /* -- */", "var[@v]@1:1 tmp[#t]@1:4 num[12]@1:7"},
      {"a\xFF"
       "b",
       "id[a]@1:1 bad[\xFF]@1:2 id[b]@1:3 ?1:2"},
  };
  for (const LexCase& c : cases) EXPECT_EQ(describe(c.text, LexMode::words), c.expected) << c.text;
}

TEST(Locator, CountsAsTheLexerDoes) {
  // The literal is split because c is a hex digit and would otherwise be read as part of the \xFF
  // escape.
  const std::string text =
      "ab\r\n\xC3\xA9\xFF"
      "c\rd";
  Locator locator(text, 0, {});
  const TextPosition c = locator.positionOf(7);
  EXPECT_EQ(c.line, 2u);
  EXPECT_EQ(c.column, 3u);
  const TextPosition d = locator.positionOf(9);
  EXPECT_EQ(d.line, 3u);
  EXPECT_EQ(d.column, 1u);
}

}  // namespace
}  // namespace deps
