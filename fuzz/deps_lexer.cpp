// sqlxdeps' lexer against the plain reference lexer (src/deps/lexer/testing/reference_lexer.h) over any
// text, in code and in words: after every token both give the same token, the same warnings and the
// same first malformed place, and both end together. stepCharacter is held to the reference's step at
// every byte, and a Locator started anywhere to the reference's counting at increasing offsets.
//
// Input: the text itself, whole. The fuzzer's buffer has exactly its size, so a scan that reads past
// the end is caught by the address sanitizer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "deps/lexer/lexer.h"
#include "deps/lexer/testing/reference_lexer.h"

namespace {

using deps::LexMode;
using deps::TextPosition;
using deps::Token;

void check(bool holds, const char* what, std::size_t at) {
  if (holds) return;
  std::fprintf(stderr, "deps lexer: %s (at byte %zu)\n", what, at);
  std::abort();
}

void checkTokens(std::string_view text, LexMode mode) {
  deps::Lexer lexer(text, mode);
  deps::testing_support::ReferenceLexer model(text, mode);
  for (;;) {
    const std::optional<Token> token = lexer.next();
    const std::optional<Token> expected = model.next();
    const std::size_t at = expected ? expected->begin : text.size();
    check(token.has_value() == expected.has_value(), "the lexers end apart", at);
    if (token) check(*token == *expected, "a token differs from the reference's", at);
    check(lexer.warnings() == model.warnings(), "the warnings differ", at);
    check(lexer.firstMalformed() == model.firstMalformed(), "the first malformed place differs", at);
    if (!token) return;
  }
}

void checkCounting(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const deps::CharacterStep step = deps::stepCharacter(text, at);
    const deps::CharacterStep expected = deps::testing_support::referenceStep(text, at);
    check(step.length == expected.length && step.codePoint == expected.codePoint &&
              step.malformed == expected.malformed,
          "stepCharacter differs from the reference's step", at);
  }
  // From a start that the text's first bytes pick, to offsets spread over the rest and one past the end.
  const std::size_t from = text.empty() ? 0 : static_cast<unsigned char>(text[0]) % text.size();
  const TextPosition start{2, 5};
  deps::Locator locator(text, from, start);
  const std::size_t step = 1 + text.size() / 16;
  for (std::size_t offset = from; offset <= text.size() + 1; offset += step) {
    const TextPosition expected = deps::testing_support::referencePositionOf(text, from, start, offset);
    check(locator.positionOf(offset) == expected, "a Locator's place differs", offset);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkTokens(text, LexMode::code);
  checkTokens(text, LexMode::words);
  checkCounting(text);
  return 0;
}
