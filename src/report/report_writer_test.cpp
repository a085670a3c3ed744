// The writer against a straightforward loop over the same scripts: whatever the number of workers, the
// lines and the point of failure are the same. The search is a stand-in read from each script's text, so
// that these tests are about ordering and failures alone.
#include "report/report_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "failure.h"
#include "report/name_search.h"
#include "report/testing/reference_search.h"
#include "work/pool.h"

namespace report {
namespace {

// A script's text lists the positions it refers to, and "fail" stands where its search raises.
void standInSearch(std::string_view text, std::size_t, const std::function<void(std::size_t)>& found) {
  std::istringstream words{std::string(text)};
  for (std::string word; words >> word;) {
    if (word == "fail") throw sqlxref::MalformedTextError("stand-in failure");
    found(std::stoul(word));
  }
}

class StringOutput final : public ReportOutput {
 public:
  void write(std::string_view lines) override {
    EXPECT_EQ(lines.back(), '\n');
    text.append(lines);
  }
  std::string text;
};

struct Outcome {
  std::string lines;
  std::string failure;  // the message of what ended the run, empty when it completed
};

// Scripts given by their texts, without files; a script without a text cannot be read. Counts the
// bytes of texts loaded and not yet searched, as the writer's bound on them is to be seen.
class ScriptTable final : public ScriptTexts {
 public:
  // Adds a script whose text is given; a null text makes loading it fail.
  void add(const std::string& object, const char* text) {
    names_.push_back(std::make_unique<catalogue::Name>("Db\\Tables\\dbo." + object + ".Table.sql"));
    if (text != nullptr) texts_.emplace(names_.back()->path(), text);
  }

  ReportSequence sequence() const {
    ReportSequence sequence;
    for (const auto& name : names_) sequence.push_back(name.get());
    return sequence;
  }

  std::uint64_t sizeOf(std::string_view path) const override {
    const auto text = texts_.find(std::string(path));
    return text == texts_.end() ? 0 : text->second.size();
  }

  std::string load(std::string_view path) const override {
    const auto text = texts_.find(std::string(path));
    if (text == texts_.end()) throw sqlxref::FileError(std::string(path) + ": No such file or directory");
    const std::uint64_t held = held_.fetch_add(text->second.size()) + text->second.size();
    for (std::uint64_t most = mostHeld_.load();
         held > most && !mostHeld_.compare_exchange_weak(most, held);) {
    }
    return text->second;
  }

  // Called by a search as it ends.
  void searched(std::string_view text) const { held_.fetch_sub(text.size()); }
  std::uint64_t mostHeld() const { return mostHeld_.load(); }

 private:
  std::vector<std::unique_ptr<catalogue::Name>> names_;
  std::map<std::string, std::string, std::less<>> texts_;
  mutable std::atomic<std::uint64_t> held_{0};
  mutable std::atomic<std::uint64_t> mostHeld_{0};
};

std::string tableName(int number) {
  return std::string("T").append(std::to_string(number));
}

// What loading and searching the scripts one after the other writes.
Outcome oneByOne(const ScriptTable& table) {
  const ReportSequence sequence = table.sequence();
  Outcome outcome;
  try {
    for (std::size_t i = 0; i < sequence.size(); ++i) {
      outcome.lines.append(std::to_string(i + 1)).append(" of ").append(std::to_string(sequence.size()));
      outcome.lines.append(": ").append(sequence[i]->path()).append("\n");
      const std::string text = table.load(sequence[i]->path());
      table.searched(text);
      bool header = false;
      standInSearch(text, 0, [&](std::size_t position) {
        if (!header) outcome.lines.append("\t").append(sequence[i]->key()).append("\n");
        header = true;
        outcome.lines.append("\t\t").append(sequence[position]->key()).append("\n");
      });
    }
  } catch (const sqlxref::Failure& failure) {
    outcome.failure = failure.message();
  }
  return outcome;
}

// The report written with a pool of this many threads.
Outcome written(const ScriptTable& table, std::size_t threads, const ScriptSearch& search = standInSearch,
                std::uint64_t textBytesAtOnce = kTextBytesAtOnce) {
  work::Pool pool(threads);
  StringOutput output;
  Outcome outcome;
  try {
    writeReportLines(table.sequence(), table, search, pool, output, textBytesAtOnce);
  } catch (const sqlxref::Failure& failure) {
    outcome.failure = failure.message();
  }
  outcome.lines = output.text;
  return outcome;
}

// Whatever the threads, none included.
void expectSameAsOneByOne(const ScriptTable& table) {
  const Outcome expected = oneByOne(table);
  for (std::size_t threads : {0, 1, 2, 3, 16}) {
    const Outcome outcome = written(table, threads);
    EXPECT_EQ(outcome.lines, expected.lines) << threads << " threads";
    EXPECT_EQ(outcome.failure, expected.failure) << threads << " threads";
  }
}

TEST(ReportWriter, WritesWhatAOneByOneReportWrites) {
  ScriptTable tree;
  std::mt19937 random(7);
  for (int i = 0; i < 120; ++i) {
    std::string text;
    for (int refs = static_cast<int>(random() % 5); refs > 0; --refs)
      text.append(std::to_string(random() % 120)).append(" ");
    tree.add(tableName(1000 + i), text.c_str());
  }
  expectSameAsOneByOne(tree);
}

TEST(ReportWriter, ASearchFailureEndsTheRunAfterTheReferencesBeforeIt) {
  ScriptTable tree;
  for (int i = 0; i < 40; ++i) tree.add(tableName(1000 + i), i == 23 ? "1 2 fail 3" : "0 4");
  tree.add("T2000", "fail");  // a later failure is never reached
  expectSameAsOneByOne(tree);
  EXPECT_EQ(oneByOne(tree).failure, "stand-in failure");
}

TEST(ReportWriter, AScriptThatCannotBeReadEndsTheRunAfterItsProgressLine) {
  ScriptTable tree;
  for (int i = 0; i < 40; ++i) tree.add(tableName(1000 + i), i == 31 ? nullptr : "0");
  const ReportSequence sequence = tree.sequence();
  const Outcome outcome = written(tree, 4);
  EXPECT_EQ(outcome.failure.rfind(sequence[31]->path() + ": ", 0), 0u) << outcome.failure;
  EXPECT_TRUE(outcome.lines.ends_with("32 of 40: " + sequence[31]->path() + "\n")) << outcome.lines;
  expectSameAsOneByOne(tree);
}

TEST(ReportWriter, AnEmptySequenceWritesNothing) {
  EXPECT_EQ(written(ScriptTable(), 4).lines, "");
}

// Each text is searched slowly, so that without the bound many would be loaded at once.
TEST(ReportWriter, TextsLoadedAtOnceStayWithinTheLargerOfTheBoundAndTheLargestText) {
  struct Case {
    std::size_t textBytes;
    std::uint64_t bound;
    std::uint64_t mostHeld;  // the most that may be loaded at once
  };
  for (const Case& test : {Case{1000, 2500, 2000}, Case{1000, 1000, 1000}, Case{5000, 2500, 5000}}) {
    ScriptTable table;
    const std::string text = std::string(test.textBytes - 2, 'x') + " 0";
    for (int i = 0; i < 24; ++i) table.add(tableName(1000 + i), text.c_str());
    const auto slowSearch = [&](std::string_view script, std::size_t worker,
                                const std::function<void(std::size_t)>& found) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      standInSearch(script.substr(script.size() - 2), worker, found);
      table.searched(script);
    };
    const Outcome outcome = written(table, 8, slowSearch, test.bound);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_TRUE(outcome.lines.ends_with("\t\t" + table.sequence()[0]->key() + "\n"));
    EXPECT_LE(table.mostHeld(), test.mostHeld) << test.bound;
    EXPECT_GE(table.mostHeld(), test.textBytes);
  }
}

// The writer with the one-pass name search on many workers against the one-by-one search on one: the
// same report, and the same failure at the same point, on texts that mention names in any case, with
// malformed bytes next to some of them.
Outcome withNameSearch(const ScriptTable& table, std::size_t threads) {
  const NameSearch search(table.sequence());
  std::vector<NameSearch::Scratch> scratch(threads + 1);
  return written(
      table, threads,
      [&](std::string_view text, std::size_t worker, const std::function<void(std::size_t)>& found) {
        search.forEachReference(text, scratch[worker], found);
      });
}

Outcome withReferenceSearch(const ScriptTable& table) {
  ReferencePatterns patterns(table.sequence());
  return written(table, 0,
                 [&](std::string_view text, std::size_t, const std::function<void(std::size_t)>& found) {
                   forEachReference(text, patterns, found);
                 });
}

// Malformed bytes, when allowed, are rare, so that most scripts are searched before one fails.
std::string randomText(std::mt19937& random, const std::vector<std::string>& words, bool malformed) {
  static const char* const kGlue[] = {" ", ".", "\n", "_", "[", "]", "\r\n", "x", "\xC3\xA9", "("};
  std::string text;
  for (int count = static_cast<int>(random() % 12); count > 0; --count) {
    std::string word = words[random() % words.size()];
    if (random() % 2 == 0) {
      for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    text.append(word).append(kGlue[random() % std::size(kGlue)]);
    if (malformed && random() % 150 == 0) text.append("\xFF");
  }
  return text;
}

TEST(ReportWriterWithNameSearch, AgreesWithTheOneByOneSearchOnAnyNumberOfWorkers) {
  const std::vector<std::string> objects = {"Orders",
                                            "Order",
                                            "OrderLines",
                                            "Id",
                                            "hr.Emp",
                                            "Ord.rs",
                                            "Total%",
                                            "Stra\xC3\x9F"
                                            "e",
                                            "\xE2\x84\xAA"
                                            "elvin",
                                            "Order(s)",
                                            "a.b"};
  std::mt19937 random(11);
  for (int round = 0; round < 16; ++round) {
    ScriptTable tree;
    for (std::size_t i = 0; i < 30; ++i) {
      const std::string text = randomText(random, objects, round % 2 == 1);
      tree.add(objects[i % objects.size()] + (i < objects.size() ? "" : tableName(static_cast<int>(i))),
               text.c_str());
    }
    const Outcome expected = withReferenceSearch(tree);
    for (std::size_t workers : {0, 1, 8}) {
      const Outcome outcome = withNameSearch(tree, workers);
      EXPECT_EQ(outcome.lines, expected.lines) << "round " << round << ", " << workers << " workers";
      EXPECT_EQ(outcome.failure, expected.failure) << "round " << round << ", " << workers << " workers";
    }
  }
}

TEST(ReportWriterWithNameSearch, ANameThatIsNoPatternFailsInTheFirstScriptAfterTheNamesBeforeIt) {
  ScriptTable tree;
  tree.add("Alpha", "Alpha Beta Gamma");
  tree.add("Beta", "Beta");
  tree.add("Total(", "Gamma");
  tree.add("Gamma", "Gamma");
  const Outcome expected = withReferenceSearch(tree);
  EXPECT_NE(expected.failure.find("no matching ')'"), std::string::npos) << expected.failure;
  for (std::size_t workers : {0, 1, 4}) {
    const Outcome outcome = withNameSearch(tree, workers);
    EXPECT_EQ(outcome.lines, expected.lines);
    EXPECT_EQ(outcome.failure, expected.failure);
  }
}

}  // namespace
}  // namespace report
