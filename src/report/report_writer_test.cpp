// The writer against a straightforward loop over the same scripts: whatever the number of workers, the
// lines and the point of failure are the same. The search is a stand-in read from each script's text, so
// that these tests are about ordering and failures alone.
#include "report/report_writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "failure.h"
#include "report/name_search.h"
#include "report/testing/reference_search.h"
#include "report/script_text.h"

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

class ScriptTree {
 public:
  ScriptTree()
      : root_(std::filesystem::temp_directory_path() / ("sqlxref-writer-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(root_ / "Db" / "Tables");
  }
  ~ScriptTree() { std::filesystem::remove_all(root_); }

  // Adds a script whose text is given; a null text leaves the file missing.
  void add(const std::string& object, const char* text) {
    const std::filesystem::path file = root_ / "Db" / "Tables" / ("dbo." + object + ".Table.sql");
    if (text != nullptr) std::ofstream(file, std::ios::binary) << text;
    names_.push_back(std::make_unique<catalogue::Name>(file.string()));
  }

  ReportSequence sequence() const {
    ReportSequence sequence;
    for (const auto& name : names_) sequence.push_back(name.get());
    return sequence;
  }

 private:
  std::filesystem::path root_;
  std::vector<std::unique_ptr<catalogue::Name>> names_;
};

std::string tableName(int number) {
  return std::string("T").append(std::to_string(number));
}

// What loading and searching the scripts one after the other writes.
Outcome oneByOne(const ReportSequence& sequence) {
  Outcome outcome;
  try {
    for (std::size_t i = 0; i < sequence.size(); ++i) {
      outcome.lines.append(std::to_string(i + 1)).append(" of ").append(std::to_string(sequence.size()));
      outcome.lines.append(": ").append(sequence[i]->path()).append("\n");
      const std::string text = loadScriptText(sequence[i]->path());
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

Outcome written(const ReportSequence& sequence, std::size_t workers,
                const ScriptSearch& search = standInSearch) {
  StringOutput output;
  Outcome outcome;
  try {
    writeReportLines(sequence, search, workers, output);
  } catch (const sqlxref::Failure& failure) {
    outcome.failure = failure.message();
  }
  outcome.lines = output.text;
  return outcome;
}

void expectSameAsOneByOne(const ScriptTree& tree) {
  const ReportSequence sequence = tree.sequence();
  const Outcome expected = oneByOne(sequence);
  for (std::size_t workers : {1, 2, 3, 16}) {
    const Outcome outcome = written(sequence, workers);
    EXPECT_EQ(outcome.lines, expected.lines) << workers << " workers";
    EXPECT_EQ(outcome.failure, expected.failure) << workers << " workers";
  }
}

TEST(ReportWriter, WritesWhatAOneByOneReportWrites) {
  ScriptTree tree;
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
  ScriptTree tree;
  for (int i = 0; i < 40; ++i) tree.add(tableName(1000 + i), i == 23 ? "1 2 fail 3" : "0 4");
  tree.add("T2000", "fail");  // a later failure is never reached
  expectSameAsOneByOne(tree);
  EXPECT_EQ(oneByOne(tree.sequence()).failure, "stand-in failure");
}

TEST(ReportWriter, AScriptThatCannotBeReadEndsTheRunAfterItsProgressLine) {
  ScriptTree tree;
  for (int i = 0; i < 40; ++i) tree.add(tableName(1000 + i), i == 31 ? nullptr : "0");
  const ReportSequence sequence = tree.sequence();
  const Outcome outcome = written(sequence, 4);
  EXPECT_EQ(outcome.failure.rfind(sequence[31]->path() + ": ", 0), 0u) << outcome.failure;
  EXPECT_TRUE(outcome.lines.ends_with("32 of 40: " + sequence[31]->path() + "\n")) << outcome.lines;
  expectSameAsOneByOne(tree);
}

TEST(ReportWriter, AnEmptySequenceWritesNothing) {
  StringOutput output;
  writeReportLines({}, standInSearch, 4, output);
  EXPECT_EQ(output.text, "");
}

// The writer with the one-pass name search on many workers against the one-by-one search on one: the
// same report, and the same failure at the same point, on texts that mention names in any case, with
// malformed bytes next to some of them.
Outcome withNameSearch(const ReportSequence& sequence, std::size_t workers) {
  const NameSearch search(sequence);
  std::vector<NameSearch::Scratch> scratch(workers);
  return written(
      sequence, workers,
      [&](std::string_view text, std::size_t worker, const std::function<void(std::size_t)>& found) {
        search.forEachReference(text, scratch[worker], found);
      });
}

Outcome withReferenceSearch(const ReportSequence& sequence) {
  ReferencePatterns patterns(sequence);
  return written(sequence, 1,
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
    ScriptTree tree;
    for (std::size_t i = 0; i < 30; ++i) {
      const std::string text = randomText(random, objects, round % 2 == 1);
      tree.add(objects[i % objects.size()] + (i < objects.size() ? "" : tableName(static_cast<int>(i))),
               text.c_str());
    }
    const ReportSequence sequence = tree.sequence();
    const Outcome expected = withReferenceSearch(sequence);
    for (std::size_t workers : {1, 8}) {
      const Outcome outcome = withNameSearch(sequence, workers);
      EXPECT_EQ(outcome.lines, expected.lines) << "round " << round << ", " << workers << " workers";
      EXPECT_EQ(outcome.failure, expected.failure) << "round " << round << ", " << workers << " workers";
    }
  }
}

TEST(ReportWriterWithNameSearch, ANameThatIsNoPatternFailsInTheFirstScriptAfterTheNamesBeforeIt) {
  ScriptTree tree;
  tree.add("Alpha", "Alpha Beta Gamma");
  tree.add("Beta", "Beta");
  tree.add("Total(", "Gamma");
  tree.add("Gamma", "Gamma");
  const ReportSequence sequence = tree.sequence();
  const Outcome expected = withReferenceSearch(sequence);
  EXPECT_NE(expected.failure.find("no matching ')'"), std::string::npos) << expected.failure;
  for (std::size_t workers : {1, 4}) {
    const Outcome outcome = withNameSearch(sequence, workers);
    EXPECT_EQ(outcome.lines, expected.lines);
    EXPECT_EQ(outcome.failure, expected.failure);
  }
}

}  // namespace
}  // namespace report
