#include "report/report.h"

#include <algorithm>
#include <cstdint>

#include "platform/streams.h"
#include "report/name_search.h"
#include "report/report_writer.h"
#include "work/pool.h"

namespace report {

namespace {

// The first eight bytes of an object name, big-endian, zero-padded. Where two prefixes differ, they order
// as opCmp orders the names: at the first differing byte both are the names' own bytes, or the shorter
// name has ended (a zero) where the other has a byte above zero.
std::uint64_t namePrefix(std::string_view name) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix = (prefix << 8) | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  }
  return prefix;
}

}  // namespace

ReportSequence reportSequence(const catalogue::Catalogue& catalogue) {
  // Sorted with each name's prefix beside its pointer, so that most comparisons read no Name (a cache
  // miss each, at tens of thousands of names). Every comparison answers as opCmp does, so the sort
  // makes the same moves and gives the same order as sorting the pointers themselves, equal object names
  // included.
  struct Entry {
    std::uint64_t prefix;
    const catalogue::Name* name;
  };
  std::vector<Entry> entries;
  entries.reserve(catalogue.size());
  catalogue.forEachByKey([&entries](const catalogue::Name& name) {
    entries.push_back({namePrefix(name.objectName()), &name});
  });
  std::sort(entries.begin(), entries.end(), [](const Entry& left, const Entry& right) {
    if (left.prefix != right.prefix) return left.prefix < right.prefix;
    return left.name->opCmp(*right.name) < 0;
  });
  ReportSequence sequence;
  sequence.reserve(entries.size());
  for (const Entry& entry : entries) sequence.push_back(entry.name);
  return sequence;
}

std::string referencePattern(std::string_view objectName) {
  std::string pattern;
  pattern.reserve(objectName.size() + 4);
  pattern.append("\\b").append(objectName).append("\\b");
  return pattern;
}

namespace {

class StandardError final : public ReportOutput {
 public:
  void write(std::string_view lines) override { platform::writeErrorLines(lines); }
};

}  // namespace

void writeReport(const ReportSequence& sequence) {
  work::Pool& pool = work::sharedPool();
  const NameSearch search(sequence);
  const work::RunParts runParts = pool.partsRunner();
  std::vector<NameSearch::Scratch> scratch(pool.workers());
  StandardError output;
  writeReportLines(
      sequence, ScriptFiles(),
      [&](std::string_view text, std::size_t worker, const std::function<void(std::size_t)>& found) {
        search.forEachReference(text, scratch[worker], found, runParts);
      },
      pool, output);
}

}  // namespace report
