#include "patterns/literal_set.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

#include "failure.h"
#include "patterns/testing/search_corpus.h"
#include "text/unicode.h"
#include "text/utf8.h"

namespace patterns {
namespace {

// Every hit of a scan, per literal, in the order they came.
class RecordingSink final : public LiteralHitSink {
 public:
  explicit RecordingSink(std::size_t literals, bool firstOnly = false)
      : hits(literals), firstOnly_(firstOnly) {}
  bool wants(std::size_t literal) override { return !firstOnly_ || hits[literal].empty(); }
  void hit(const LiteralHit& found) override { hits[found.literal].push_back(found); }
  std::vector<std::vector<LiteralHit>> hits;

 private:
  bool firstOnly_;
};

std::string describe(const std::vector<LiteralHit>& hits) {
  std::ostringstream out;
  for (const LiteralHit& hit : hits) {
    if (out.tellp() > 0) out << ' ';
    switch (hit.kind) {
      case LiteralHitKind::wholeWord:
        out << "word " << hit.begin << '-' << hit.end;
        break;
      case LiteralHitKind::undecodableBefore:
        out << "before " << hit.begin;
        break;
      case LiteralHitKind::undecodableAt:
        out << "at " << hit.begin << '/' << hit.end;
        break;
    }
  }
  return out.str();
}

std::vector<std::string> scanAll(const std::vector<std::string>& literals, std::string_view text) {
  const LiteralSet set(literals);
  RecordingSink sink(literals.size());
  set.scan(text, sink);
  std::vector<std::string> described;
  for (const auto& hits : sink.hits) described.push_back(describe(hits));
  return described;
}

struct ScanCase {
  std::vector<std::string> literals;
  std::string text;
  std::vector<std::string> expected;  // per literal, every hit
};

TEST(LiteralSet, ReportsWholeWordsAndWhereDecodingWouldFail) {
  const ScanCase cases[] = {
      // Whole words, in any letter case, at edges and between non-word characters.
      {{"orders"}, "FROM dbo.ORDERS o", {"word 9-15"}},
      {{"orders"}, "Orders", {"word 0-6"}},
      {{"orders"}, "GetOrders OrdersArchive [orders]", {"word 25-31"}},
      {{"a"}, "a", {"word 0-1"}},
      {{"a"}, "", {""}},
      // Prefixes, suffixes and overlaps of each other, in one pass.
      {{"ab", "abc", "bc", "b"}, "abc ab-b bc", {"word 4-6", "word 0-3", "word 9-11", "word 7-8"}},
      {{"aa"}, "aaa aa", {"word 4-6"}},
      // Case classes that mix byte lengths: the Kelvin sign, the long s, the sigmas.
      {{"sky"}, "\xC5\xBF\xE2\x84\xAAY SKY", {"word 0-6 word 7-10"}},
      {{"\xCF\x83"}, "\xCE\xA3 \xCF\x82 \xCF\x83", {"word 0-2 word 3-5 word 6-8"}},
      {{"\xC3\x9F"}, "ss \xE1\xBA\x9E", {"word 3-6"}},
      // Literals that begin or end with characters that are no word characters need word characters there.
      {{"total%"}, "Total% Total%x", {"word 7-13"}},
      {{"%x"}, "%x a%x", {"word 4-6"}},
      // A dot is any character but CR and LF.
      {{"a.b"},
       "a.b axb a_b a\rb a\nb a\xC3\xA9"
       "b",
       {"word 0-3 word 4-7 word 8-11 word 20-24"}},
      {{"a.b", "ab"}, "ab a-b", {"word 3-6", "word 0-2"}},
      {{"hr.x", "hrs"}, "hrs hr.x hrsx", {"word 4-8 word 9-13", "word 0-3"}},
      {{"a..b", "a.c"}, "a.cb a.c", {"word 0-4", "word 5-8"}},
      // Undecodable bytes before the leading characters fail, wherever they are...
      {{"ab"},
       "\xFF"
       "ab",
       {"before 1"}},
      {{"ab"},
       "x\xFF"
       "abc",
       {"before 2"}},
      {{"a.c"},
       "\xFF"
       "ax",
       {"before 1"}},
      // ...also at the head of a word run longer than any word literal, ASCII to its end or not.
      {{"ab"},
       "\xFF"
       "ab" +
           std::string(63, 'c'),
       {"before 1"}},
      {{"k"}, "\xFF" + std::string(70, 'K') + "\xE2\x84\xAA", {"before 1"}},
      // ...and after a literal only when it has a boundary before it.
      {{"ab"}, "ab\xFF xab\xFF", {"at 0/2"}},
      {{"ab"}, "ab\xC3", {"at 0/2"}},
      // Past a dot every character is decoded, but only while the text fits.
      {{"a.cd"},
       "a\xFF"
       "cd a.\xFF a.x\xFF",
       {"at 0/1 at 5/7"}},
      {{"a.b"}, "ab\xFF", {"at 0/2"}},
      // Word runs that end in a non-ASCII character, or are very long, are walked rather than looked up.
      {{"ab", "abc"}, "ab\xC3\xA9 abc\xE2\x80\x94 ab\xE2\x84\xAA", {"", "word 5-8"}},
      {{std::string(70, 'a'), std::string(64, 'a')},
       std::string(70, 'A') + " " + std::string(64, 'a'),
       {"word 0-70", "word 71-135"}},
      // Places at and across the edges of the sixteen-byte blocks that are scanned at once.
      {{"ab"}, std::string(16, 'x') + "ab " + std::string(15, ' ') + "ab", {"word 34-36"}},
      {{"ab"}, std::string(15, 'x') + " ab" + std::string(14, ' ') + "ab", {"word 16-18 word 32-34"}},
      {{"ab", "b"}, std::string(31, '-') + "ab" + std::string(15, 'b') + "-", {"", ""}},
      {{"ab"},
       std::string(16, '-') +
           "\xFF"
           "ab" +
           std::string(16, '-'),
       {"before 17"}},
      // Elsewhere undecodable bytes are passed over.
      {{"ab"}, "\xFF\xFE x \xC3 ab \x80", {"word 7-9"}},
      {{"ab"},
       "a\xFF"
       "b",
       {""}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scanAll(c.literals, c.text), c.expected);
  }
}

TEST(LiteralSet, StopsReportingALiteralThatIsNoLongerWanted) {
  const LiteralSet set(std::vector<std::string>{"id", "x.y"});
  RecordingSink sink(2, /*firstOnly=*/true);
  set.scan("id x-y id x\xFFy id", sink);
  EXPECT_EQ(describe(sink.hits[0]), "word 0-2");
  EXPECT_EQ(describe(sink.hits[1]), "word 3-6");
}

TEST(LiteralSet, AcceptsOnlyNonEmptyValidTextNotBeginningWithADot) {
  const std::pair<std::string, bool> cases[] = {
      {"Orders", true}, {"hr.Employees", true}, {"a.", true},        {"\xE2\x84\xAA", true},  {"", false},
      {".a", false},    {"a\xFF", false},       {"\xC0\x80", false}, {"\xED\xA0\x80", false},
  };
  for (const auto& [literal, accepted] : cases) {
    EXPECT_EQ(LiteralSet::accepts(literal), accepted) << literal;
  }
  EXPECT_THROW(LiteralSet(std::vector<std::string>{"ok", ".bad"}), std::invalid_argument);
}

// The rule for one literal, written as directly as it reads: at every byte position, does the leading run
// stand there in raw bytes (each character as the UTF-8 of some member of its class); then the
// boundary before, with the real decoders; then every character after the first dot; then the boundary
// after.
std::vector<LiteralHit> expectedHits(std::size_t index, const std::string& literal, const std::string& text) {
  std::vector<std::pair<bool, char32_t>> elements;  // (is a dot, character)
  for (std::size_t p = 0; p < literal.size();) {
    const text::DecodedCharacter c = text::decodeForward(literal, p);
    elements.push_back({c.codePoint == '.', c.codePoint});
    p += c.length;
  }
  std::size_t leading = 0;
  while (leading < elements.size() && !elements[leading].first) ++leading;

  auto decodes = [&](std::size_t at, bool backward) -> std::optional<text::DecodedCharacter> {
    try {
      return backward ? text::decodeBackward(text, at) : text::decodeForward(text, at);
    } catch (const sqlxref::MalformedTextError&) {
      return std::nullopt;
    }
  };
  std::vector<LiteralHit> hits;
  for (std::size_t begin = 0; begin < text.size(); ++begin) {
    std::size_t at = begin;
    bool fits = true;
    char32_t first = 0;
    for (std::size_t e = 0; e < leading && fits; ++e) {
      fits = false;
      for (char32_t member : text::caseEquivalents(elements[e].second)) {
        std::string encoding;
        text::appendUtf8(encoding, member);
        if (text.compare(at, encoding.size(), encoding) == 0) {
          if (e == 0) first = member;
          at += encoding.size();
          fits = true;
          break;
        }
      }
    }
    if (!fits) continue;
    if (begin == 0) {
      if (!text::isWordCharacter(first)) continue;
    } else {
      const auto before = decodes(begin, true);
      if (!before) {
        hits.push_back({index, begin, begin, LiteralHitKind::undecodableBefore});
        continue;
      }
      if (text::isWordCharacter(before->codePoint) == text::isWordCharacter(first)) continue;
    }
    char32_t last = text::decodeBackward(text, at).codePoint;
    bool alive = true;
    for (std::size_t e = leading; e < elements.size() && alive; ++e) {
      if (at == text.size()) {
        alive = false;
        break;
      }
      const auto c = decodes(at, false);
      if (!c) {
        hits.push_back({index, begin, at, LiteralHitKind::undecodableAt});
        alive = false;
        break;
      }
      alive = elements[e].first ? c->codePoint != '\r' && c->codePoint != '\n'
                                : text::simpleFold(c->codePoint) == text::simpleFold(elements[e].second);
      last = c->codePoint;
      at += c->length;
    }
    if (!alive) continue;
    if (at == text.size()) {
      if (text::isWordCharacter(last)) hits.push_back({index, begin, at, LiteralHitKind::wholeWord});
      continue;
    }
    const auto after = decodes(at, false);
    if (!after) {
      hits.push_back({index, begin, at, LiteralHitKind::undecodableAt});
    } else if (text::isWordCharacter(after->codePoint) != text::isWordCharacter(last)) {
      hits.push_back({index, begin, at, LiteralHitKind::wholeWord});
    }
  }
  return hits;
}

std::string randomText(std::mt19937& random, const std::vector<std::string>& pieces, std::size_t maxPieces) {
  std::string text;
  const std::size_t count = std::uniform_int_distribution<std::size_t>(0, maxPieces)(random);
  for (std::size_t i = 0; i < count; ++i) {
    text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
  }
  return text;
}

// Random literal sets over a small alphabet, so that literals overlap and nest, against random texts
// over the same alphabet plus undecodable bytes, CR and LF: every hit of every literal as the rule gives
// it.
TEST(LiteralSet, AgreesWithTheRuleOnRandomTextsAndLiterals) {
  const std::vector<std::string> literalPieces = {
      "a",        "b", "k", "s", "K", "S", "\xE2\x84\xAA", "\xC5\xBF", "\xCF\x83", "\xCE\xA3",
      "\xCF\x82", ".", " ", "%", "_", "1", "\xC3\xA9",     "\xC3\x9F"};
  std::vector<std::string> textPieces = literalPieces;
  for (const char* extra : {"\xFF", "\x80", "\xC3", "\xE2\x84", "\r", "\n", "\xF0\x9F\x98\x80",
                            "\xE1\xBA\x9E", "\xED\xA0\x80", "\xC0\xAF", "x"}) {
    textPieces.push_back(extra);
  }
  std::mt19937 random(20261223);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> literals;
    const int count = std::uniform_int_distribution<int>(1, 6)(random);
    while (static_cast<int>(literals.size()) < count) {
      std::string literal = randomText(random, literalPieces, 5);
      if (LiteralSet::accepts(literal)) literals.push_back(literal);
    }
    // Long mostly-ASCII texts too, so that block scanning meets places at every offset of a block.
    const std::string text = round % 3 == 0
                                 ? randomText(random, literalPieces, 80) + randomText(random, textPieces, 4)
                                 : randomText(random, textPieces, 24);
    const LiteralSet set(literals);
    RecordingSink sink(literals.size());
    set.scan(text, sink);
    for (std::size_t i = 0; i < literals.size(); ++i) {
      ASSERT_EQ(describe(sink.hits[i]), describe(expectedHits(i, literals[i], text)))
          << "literal '" << literals[i] << "' in '" << text << "'";
    }
    // The same text scanned in parts between random range bounds gives, part after part, the same hits.
    RecordingSink parts(literals.size());
    std::size_t begin = 0;
    while (begin < text.size()) {
      const std::size_t end = LiteralSet::rangeBound(
          text, begin + 1 + std::uniform_int_distribution<std::size_t>(0, text.size() / 3)(random));
      set.scan(text, begin, end, parts);
      begin = end;
    }
    for (std::size_t i = 0; i < literals.size(); ++i) {
      ASSERT_EQ(describe(parts.hits[i]), describe(sink.hits[i]))
          << "in parts: literal '" << literals[i] << "' in '" << text << "'";
    }
  }
}

TEST(LiteralSet, ScansOnlyBetweenRangeBounds) {
  const LiteralSet set(std::vector<std::string>{"ab"});
  RecordingSink sink(1);
  const std::string text =
      "x\xC3\xA9"
      "ab ab";
  EXPECT_EQ(LiteralSet::rangeBound(text, 0), 0u);
  EXPECT_EQ(LiteralSet::rangeBound(text, 1), 4u);  // not where a byte or the one before is not ASCII
  EXPECT_EQ(LiteralSet::rangeBound(text, 99), text.size());
  EXPECT_THROW(set.scan(text, 2, text.size(), sink), std::invalid_argument);
  EXPECT_THROW(set.scan(text, 0, 3, sink), std::invalid_argument);
  EXPECT_THROW(set.scan(text, 5, 4, sink), std::invalid_argument);
}

// Names that differ only in their seventh and eighth characters: a hash that took a slot from low bits
// mixed from the first six alone put them all in one stretch of the table. Lookups stay short, and every
// name is still found.
TEST(LiteralSet, WordLookupsStayShortWhateverTheNames) {
  const std::string kTails = "abcdefghijklmnopqrstuvwxyz0123456789_";
  std::vector<std::string> names;
  for (char seventh : kTails) {
    for (char eighth : kTails) names.push_back(std::string("custom") + seventh + eighth);
  }
  const LiteralSet set(names);
  EXPECT_LE(set.wordProbeBound(), 64u);
  std::string text;
  for (const std::string& name : names) text += name + " ";
  RecordingSink sink(names.size(), true);
  set.scan(text, sink);
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(sink.hits[i].size(), 1u) << names[i];
    EXPECT_EQ(sink.hits[i][0].kind, LiteralHitKind::wholeWord) << names[i];
  }
}

// The literal set as a searcher of the corpus's plain rows: each literal's first hit decides it (a
// match, or the failure of the decoder that the search calls at that place), taken in the names' order.
TEST(SearchCorpus, TheLiteralSetGivesTheOutcomesOfPlainNames) {
  for (const testing_support::SearchCase& c : testing_support::searchCorpus()) {
    if (!c.plain) continue;
    SCOPED_TRACE(testing::PrintToString(c.text));
    const LiteralSet set(c.names);
    RecordingSink sink(c.names.size(), true);
    set.scan(c.text, sink);
    const testing_support::SearchOutcome got = testing_support::outcomeOf([&](const auto& found) {
      for (std::size_t name = 0; name < c.names.size(); ++name) {
        if (sink.hits[name].empty()) continue;
        const LiteralHit& first = sink.hits[name].front();
        switch (first.kind) {
          case LiteralHitKind::wholeWord:
            found(name);
            break;
          case LiteralHitKind::undecodableBefore:
            text::decodeBackward(c.text, first.begin);
            ADD_FAILURE() << "decodes before " << first.begin;
            break;
          case LiteralHitKind::undecodableAt:
            text::decodeForward(c.text, first.end);
            ADD_FAILURE() << "decodes at " << first.end;
            break;
        }
      }
    });
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
}  // namespace patterns
