// The parser bounds a program by programSize before the compiler runs; the two must count alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "patterns/program.h"
#include "patterns/syntax.h"

namespace patterns {
namespace {

// The pattern of a fuzz input: after the flags byte, up to the first NUL (fuzz/pattern.cpp).
std::string patternOfFuzzInput(const std::string& input) {
  if (input.empty()) return "";
  const std::string rest = input.substr(1);
  return rest.substr(0, rest.find('\0'));
}

std::vector<std::string> fuzzCorpusPatterns() {
  std::vector<std::string> patterns;
  for (const auto& entry : std::filesystem::directory_iterator(SQLXREF_SOURCE_DIR "/fuzz/corpus/pattern")) {
    std::ifstream file(entry.path(), std::ios::binary);
    patterns.push_back(patternOfFuzzInput(std::string(std::istreambuf_iterator<char>(file), {})));
  }
  return patterns;
}

std::vector<std::string> randomPatterns(std::size_t count) {
  static const char* const kPieces[] = {"a",   "b",  "k",  ".",   "[a-c]", "[^x]", "\\w", "\\d", "\\b",
                                        "\\B", "^",  "$",  "(",   "(?:",   ")",    "|",   "*",   "+",
                                        "?",   "*?", "++", "{2}", "{1,3}", "{2,}", "{0}", "\\.", "\xC5\xBF"};
  std::mt19937 random(11);
  std::vector<std::string> patterns;
  while (patterns.size() < count) {
    std::string pattern;
    const std::size_t pieces = 1 + random() % 12;
    for (std::size_t i = 0; i < pieces; ++i) pattern += kPieces[random() % std::size(kPieces)];
    patterns.push_back(pattern);
  }
  return patterns;
}

TEST(ProgramSize, CountsWhatTheCompilerEmits) {
  std::vector<std::string> patterns = fuzzCorpusPatterns();
  ASSERT_FALSE(patterns.empty());
  const std::vector<std::string> random = randomPatterns(20000);
  patterns.insert(patterns.end(), random.begin(), random.end());
  std::size_t compiled = 0;
  for (const std::string& pattern : patterns) {
    for (const char* flags : {"", "i"}) {
      const std::optional<Syntax> syntax = parseValidPattern(pattern, flags);
      if (!syntax) continue;
      ++compiled;
      // Two saves around the pattern and the match instruction.
      EXPECT_EQ(compileProgram(*syntax)->instructions.size(), programSize(*syntax->root) + 3)
          << testing::PrintToString(pattern);
    }
  }
  // Many random patterns do not parse (a quantifier after nothing, a stray parenthesis); enough do for
  // the comparison to mean something.
  EXPECT_GT(compiled, patterns.size() / 4);
}

}  // namespace
}  // namespace patterns
