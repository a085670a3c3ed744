// sqlxdeps' lexer and references over any text. The lexer never fails; its tokens stand in text order,
// apart, inside the text, each at the place its first character has, and what lies between them is
// blank; what runs to the end is the last token and a warning. Every reference stands at its line and
// column, as the lexer counts them, with its text there; its targets and other objects are in range,
// ascending and apart; self says whether the targets hold the script's own object; a second search,
// after one over another text, gives the same result.
//
// Input: object names, one per line (LF), then the byte FF, then the script's text. The objects go to
// the databases Sales and Stock in turn, so that a name given twice is catalogued in both; the first is
// the script's own. Without FF the whole input is the text of a script outside the naming convention.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deps/lexer/lexer.h"
#include "deps/references/references.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace {

constexpr std::size_t kMaxNames = 8;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

using deps::LexMode;
using deps::TextPosition;
using deps::Token;
using deps::TokenKind;

void check(bool holds, const char* what, std::size_t at) {
  if (holds) return;
  std::fprintf(stderr, "deps references: %s (at byte %zu)\n", what, at);
  std::abort();
}

bool sameReference(const deps::Reference& a, const deps::Reference& b) {
  return a.from == b.from && a.line == b.line && a.column == b.column && a.context == b.context &&
         a.text == b.text && a.to == b.to && a.also == b.also && a.resolution == b.resolution &&
         a.self == b.self;
}

// The characters of a text as the lexer steps over them, each with its place, counted here on their
// own: lines end at LF, CR LF and a lone CR; any other character, a malformed one included, is one
// column. stepCharacter is held to UTF-8 on the way.
struct Character {
  std::size_t begin = 0;
  std::size_t end = 0;
  TextPosition position;
  bool malformed = false;
  bool blank = false;
};

void checkStep(std::string_view text, std::size_t at, const deps::CharacterStep& step) {
  check(step.length >= 1 && step.length <= text.size() - at, "character step outside the text", at);
  const std::string_view bytes = text.substr(at, step.length);
  if (!step.malformed) {
    std::string encoded;
    text::appendUtf8(encoded, step.codePoint);
    check(encoded == bytes, "character step differs from the UTF-8 form of its code point", at);
    return;
  }
  check(!text::tryDecodeForward(text, at), "decodable character stepped as malformed", at);
  for (const char byte : bytes.substr(1)) {
    check(text::isContinuationByte(static_cast<unsigned char>(byte)), "malformed step takes a lead", at);
  }
  const std::size_t after = at + step.length;
  check(after == text.size() || !text::isContinuationByte(static_cast<unsigned char>(text[after])),
        "malformed step leaves a continuation byte behind", at);
}

std::vector<Character> charactersOf(std::string_view text, LexMode mode) {
  std::vector<Character> characters;
  std::size_t at = mode == LexMode::code && text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  TextPosition position;
  while (at < text.size()) {
    Character c{at, at + 1, position};
    const char byte = text[at];
    if (byte == '\r' || byte == '\n') {
      if (!(byte == '\n' && at > 0 && text[at - 1] == '\r')) ++position.line;
      position.column = 1;
      c.blank = true;
    } else {
      const deps::CharacterStep step = deps::stepCharacter(text, at);
      checkStep(text, at, step);
      c.end = at + step.length;
      c.malformed = step.malformed;
      c.blank = !step.malformed &&
                (step.codePoint == ' ' || step.codePoint == '\t' || step.codePoint == '\v' ||
                 step.codePoint == '\f' || (step.codePoint >= 0x80 && text::isWhiteSpace(step.codePoint)));
      ++position.column;
    }
    characters.push_back(c);
    at = c.end;
  }
  return characters;
}

// The character that begins at byte at, or null when none does.
const Character* characterAt(const std::vector<Character>& characters, std::size_t at) {
  const auto found =
      std::lower_bound(characters.begin(), characters.end(), at,
                       [](const Character& c, std::size_t offset) { return c.begin < offset; });
  return found != characters.end() && found->begin == at ? &*found : nullptr;
}

bool isBoundary(const std::vector<Character>& characters, std::size_t at, std::size_t size) {
  return at == size || characterAt(characters, at) != nullptr;
}

bool mayRunToTheEnd(TokenKind kind) {
  return kind == TokenKind::blockComment || kind == TokenKind::string || kind == TokenKind::quotedIdentifier;
}

// Tokens in order, apart and inside the text, on character boundaries, at their first character's place;
// in code, only blanks between them; the unterminated one last, with its warning.
deps::LexedText checkLexer(std::string_view text, LexMode mode, const std::vector<Character>& characters) {
  deps::LexedText lexed = deps::lexText(text, mode);
  std::vector<deps::LexWarning> expectedWarnings;
  const auto checkGap = [&](std::size_t from, std::size_t to) {
    if (mode != LexMode::code) return;
    for (auto c = std::lower_bound(characters.begin(), characters.end(), from,
                                   [](const Character&x, std::size_t offset) { return x.begin < offset; });
         c != characters.end() && c->begin < to; ++c) {
      check(c->blank, "a character between tokens is neither blank nor in a token", c->begin);
    }
  };
  std::size_t end = 0;
  for (const Token& token : lexed.tokens) {
    check(token.begin >= end, "token before the end of the one before it", token.begin);
    check(token.begin < token.end && token.end <= text.size(), "empty token or one past the end",
          token.begin);
    const Character* first = characterAt(characters, token.begin);
    check(first != nullptr, "token begins inside a character", token.begin);
    check(!first->blank, "token begins with a blank", token.begin);
    check(first->position == token.position, "token's place differs from its first character's", token.begin);
    check(isBoundary(characters, token.end, text.size()), "token ends inside a character", token.end);
    check(mode == LexMode::code || token.kind == TokenKind::identifier || token.kind == TokenKind::variable ||
              token.kind == TokenKind::temporary || token.kind == TokenKind::number ||
              token.kind == TokenKind::dot || token.kind == TokenKind::malformed,
          "a comment's words hold a token that is no word", token.begin);
    if (!token.terminated) {
      check(mayRunToTheEnd(token.kind) && token.end == text.size(), "unterminated token ends early",
            token.begin);
      const auto kind = token.kind == TokenKind::blockComment ? deps::LexWarningKind::unterminatedComment
                        : token.kind == TokenKind::string
                            ? deps::LexWarningKind::unterminatedString
                            : deps::LexWarningKind::unterminatedQuotedIdentifier;
      expectedWarnings.push_back({kind, token.position});
    }
    checkGap(end, token.begin);
    end = token.end;
  }
  checkGap(end, text.size());
  check(lexed.warnings == expectedWarnings, "warnings differ from the unterminated tokens", 0);
  const auto malformed =
      std::find_if(characters.begin(), characters.end(), [](const Character& c) { return c.malformed; });
  const std::optional<TextPosition> expectedMalformed =
      malformed == characters.end() ? std::nullopt : std::optional(malformed->position);
  check(lexed.firstMalformed == expectedMalformed, "first malformed place differs", 0);
  return lexed;
}

bool ascendingApart(const deps::ObjectList& objects, std::size_t count) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i] >= count || (i > 0 && objects[i - 1] >= objects[i])) return false;
  }
  return true;
}

// The byte where a place stands: the character there that is no LF of a CR LF (which shares its place
// with the character after it). Places never decrease along the text.
std::optional<std::size_t> offsetOf(const std::vector<Character>& characters, std::string_view text,
                                    std::uint32_t line, std::uint32_t column) {
  const auto before = [](const Character& c, const TextPosition& p) {
    return c.position.line < p.line || (c.position.line == p.line && c.position.column < p.column);
  };
  for (auto c = std::lower_bound(characters.begin(), characters.end(), TextPosition{line, column}, before);
       c != characters.end() && c->position.line == line && c->position.column == column; ++c) {
    if (text[c->begin] == '\n' && c->begin > 0 && text[c->begin - 1] == '\r') continue;
    return c->begin;
  }
  return std::nullopt;
}

void checkReferences(const deps::ScriptReferences& found, std::string_view text, std::size_t from,
                     std::size_t objectCount, const std::vector<Character>& characters) {
  TextPosition previous;
  for (const deps::Reference& r : found.references) {
    check(r.from == from, "reference from another object", 0);
    check(!r.text.empty(), "reference with an empty text", 0);
    const std::optional<std::size_t> at = offsetOf(characters, text, r.line, r.column);
    check(at.has_value(), "reference's line and column stand nowhere in the text", 0);
    check(text.substr(*at).starts_with(r.text), "reference's text does not stand at its line and column",
          *at);
    check(r.line > previous.line || (r.line == previous.line && r.column >= previous.column),
          "references out of text order", *at);
    previous = {r.line, r.column};
    check(ascendingApart(r.to, objectCount), "targets out of range or not ascending", *at);
    check(ascendingApart(r.also, objectCount), "other objects out of range or not ascending", *at);
    for (const std::size_t object : r.also) {
      check(!std::binary_search(r.to.begin(), r.to.end(), object), "an object both target and other", *at);
    }
    check(r.self == std::binary_search(r.to.begin(), r.to.end(), from), "self differs from the targets", *at);
    check((r.resolution == deps::Resolution::ambiguous) == (r.to.size() > 1),
          "ambiguous differs from more than one target", *at);
    if (r.resolution == deps::Resolution::external || r.resolution == deps::Resolution::unresolved) {
      check(r.to.empty(), "external or unresolved reference with targets", *at);
    }
  }
}

void checkSame(const deps::ScriptReferences& a, const deps::ScriptReferences& b) {
  check(std::equal(a.references.begin(), a.references.end(), b.references.begin(), b.references.end(),
                   [](const auto& x, const auto& y) { return sameReference(x, y); }),
        "a second search finds other references", 0);
  check(a.warnings == b.warnings, "a second search warns otherwise", 0);
  check(a.firstMalformed == b.firstMalformed, "a second search places the malformed otherwise", 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\xFF');
  const std::string_view text = cut == std::string_view::npos ? input : input.substr(cut + 1);
  const std::string_view namesPart =
      cut == std::string_view::npos ? std::string_view() : input.substr(0, cut);
  std::vector<std::string_view> names;
  for (std::string_view rest = namesPart; cut != std::string_view::npos;) {
    const std::size_t end = rest.find('\n');
    names.push_back(rest.substr(0, end));
    if (end == std::string_view::npos || names.size() == kMaxNames) break;
    rest.remove_prefix(end + 1);
  }
  if (names.empty()) names.push_back({});
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < names.size(); ++i) keys.push_back(std::to_string(i));
  std::vector<deps::IndexedObject> objects;
  for (std::size_t i = 0; i < names.size(); ++i) {
    objects.push_back({keys[i], i % 2 == 0 ? "Sales" : "Stock", "Table", names[i]});
  }
  const deps::ObjectIndex index(objects);
  constexpr std::size_t from = 0;

  const std::vector<Character> code = charactersOf(text, LexMode::code);
  const deps::LexedText lexed = checkLexer(text, LexMode::code, code);
  checkLexer(text, LexMode::words, charactersOf(text, LexMode::words));

  const deps::ScriptReferences found = deps::findReferences(index, from, text);
  check(found.warnings == lexed.warnings, "references' warnings differ from the lexer's", 0);
  check(found.firstMalformed == lexed.firstMalformed, "references' malformed place differs", 0);
  checkReferences(found, text, from, objects.size(), code);

  deps::findReferences(index, from, namesPart);
  checkSame(deps::findReferences(index, from, text), found);
  // Scanned in parts (the last ones first), a text gives the same references.
  const deps::TextSplit split{[](std::size_t count, const std::function<void(std::size_t)>& part) {
                                for (std::size_t i = count; i-- > 0;) part(i);
                              },
                              1 + text.size() % 61};
  checkSame(deps::findReferences(index, from, text, deps::ReferenceTexts::kept, split), found);
  return 0;
}
