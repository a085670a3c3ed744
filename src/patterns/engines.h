// The matchers behind findFirst, each reachable on its own so that tests and benchmarks can hold them
// against each other. Internal to the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "patterns/pattern.h"
#include "patterns/prefilter.h"
#include "patterns/program.h"

namespace patterns {

// One step of a matcher's depth-first walk: a way to explore, or a capture slot to restore.
struct MatcherJob {
  std::uint32_t pc;
  std::uint32_t slot;  // the matcher's explore mark, or the slot to restore
  std::size_t value;   // the position to explore at, or the value to restore
};

// The matchers' working memory. A caller that searches many subjects in a row (a worker over many
// scripts) keeps one and hands it to every search, which then allocates nothing once the memory has
// grown to the largest program and subject it has met; a search without one allocates its own. A
// program of tens of thousands of instructions needs megabytes here, and taking and returning them per
// search is system time that outweighs a search of a short text many times over.
struct MatcherMemory {
  struct ThreadList {
    std::vector<std::uint32_t> sparse, dense, threads;
    std::vector<std::size_t> captures;
  };
  // The Pike VM's.
  ThreadList current, next;
  std::vector<std::size_t> slots, blank, best;
  std::vector<MatcherJob> jobs;
  // The bounded backtracker's.
  std::vector<std::uint64_t> visited;
  std::vector<std::uint32_t> decoded;
  std::vector<std::size_t> captures;
  std::vector<MatcherJob> backtrackJobs;
};

// findFirst with the caller's working memory.
std::optional<MatchResult> findFirst(const Pattern& pattern, std::string_view subject, MatcherMemory& memory);

// The Pike VM: any program, any subject, time O(subject length x program size). With a prefilter, a
// match is sought only where it reports a place.
std::optional<MatchResult> searchPikeVm(const Program& program, std::string_view subject,
                                        const LiteralPrefilter* prefilter, MatcherMemory* memory = nullptr);

// Whether the bounded backtracker's visited set for this program and subject stays within its budget.
bool bitStateFits(const Program& program, std::size_t subjectSize);

// The bounded backtracker: the same answers and failures as searchPikeVm. Only where bitStateFits.
std::optional<MatchResult> searchBitState(const Program& program, std::string_view subject,
                                          const LiteralPrefilter* prefilter, MatcherMemory* memory = nullptr);

}  // namespace patterns
