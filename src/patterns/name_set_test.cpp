#include "patterns/name_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "patterns/pattern.h"
#include "patterns/testing/matcher_variants.h"
#include "patterns/testing/search_corpus.h"
#include "text/utf8.h"

namespace patterns {
namespace {

using testing_support::outcomeOf;
using testing_support::SearchCase;
using testing_support::searchCorpus;
using testing_support::SearchOutcome;

std::vector<std::string_view> views(const std::vector<std::string>& names) {
  return {names.begin(), names.end()};
}

SearchOutcome nameSetOutcome(const NameSet& set, NameSet::Scratch& scratch, std::string_view text,
                             const RunParts& runParts = nullptr) {
  return outcomeOf([&](const auto& found) { set.forEachMatch(text, scratch, found, runParts); });
}

TEST(SearchCorpus, EveryVariantOfFindFirstGivesTheOutcomes) {
  for (const testing_support::Variant& variant : testing_support::allVariants()) {
    // Without the prefilter a search decodes the text from its start, so it fails on malformed text
    // anywhere: those variants agree on valid text only.
    const bool decodesEverything = !std::string_view(variant.name).ends_with("prefilter") &&
                                   variant.name != std::string_view("findFirst");
    for (const SearchCase& c : searchCorpus()) {
      if (decodesEverything && !text::isValidUtf8(c.text)) continue;
      SCOPED_TRACE(std::string(variant.name) + " on " + testing::PrintToString(c.text));
      const SearchOutcome got = outcomeOf([&](const auto& found) {
        for (std::size_t name = 0; name < c.names.size(); ++name) {
          const Pattern pattern = compilePattern("\\b" + c.names[name] + "\\b", "i");
          if (variant.search(pattern, c.text)) found(name);
        }
      });
      EXPECT_EQ(got, c.expected);
    }
  }
}

TEST(SearchCorpus, TheNameSetGivesTheOutcomes) {
  NameSet::Scratch kept;
  for (const SearchCase& c : searchCorpus()) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const NameSet set(views(c.names));
    NameSet::Scratch scratch;
    EXPECT_EQ(nameSetOutcome(set, scratch, c.text), c.expected);
    // A scratch that served other sets and texts before, however they ended, changes nothing.
    EXPECT_EQ(nameSetOutcome(set, kept, c.text), c.expected);
  }
}

// A text over a megabyte is scanned in parts; whatever runs them, and in whatever order, the outcomes
// are those of one scan. Each corpus text is placed at the end of a long one that holds no name.
TEST(NameSet, PartsGiveWhatOneScanGives) {
  const std::string filler(std::size_t{3} << 20, '-');
  std::vector<std::size_t> partCounts;
  const RunParts backwards = [&partCounts](std::size_t count, const std::function<void(std::size_t)>& part) {
    partCounts.push_back(count);
    for (std::size_t i = count; i-- > 0;) part(i);
  };
  const RunParts onThreads = [](std::size_t count, const std::function<void(std::size_t)>& part) {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < count; ++i) threads.emplace_back([&part, i] { part(i); });
    for (std::thread& thread : threads) thread.join();
  };
  for (const SearchCase& c : searchCorpus()) {
    if (!c.plain) continue;
    SCOPED_TRACE(testing::PrintToString(c.text));
    const std::string text = filler + " " + c.text;
    const std::string withHead = c.text + " " + filler;
    const NameSet set(views(c.names));
    NameSet::Scratch scratch;
    const SearchOutcome whole = nameSetOutcome(set, scratch, text);
    EXPECT_EQ(nameSetOutcome(set, scratch, text, backwards), whole);
    EXPECT_EQ(nameSetOutcome(set, scratch, text, onThreads), whole);
    EXPECT_EQ(nameSetOutcome(set, scratch, withHead, backwards), nameSetOutcome(set, scratch, withHead));
  }
  ASSERT_FALSE(partCounts.empty());
  EXPECT_TRUE(std::all_of(partCounts.begin(), partCounts.end(), [](std::size_t count) { return count > 1; }));
}

}  // namespace
}  // namespace patterns
