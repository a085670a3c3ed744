// The matchers behind findFirst, each reachable on its own so that tests and benchmarks can hold them
// against each other. Internal to the engine.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "patterns/pattern.h"
#include "patterns/prefilter.h"
#include "patterns/program.h"

namespace patterns {

// The Pike VM: any program, any subject, time O(subject length x program size). With a prefilter, a
// match is sought only where it reports a place.
std::optional<MatchResult> searchPikeVm(const Program& program, std::string_view subject,
                                        const LiteralPrefilter* prefilter);

// Whether the bounded backtracker's visited set for this program and subject stays within its budget.
bool bitStateFits(const Program& program, std::size_t subjectSize);

// The bounded backtracker: the same answers and failures as searchPikeVm. Only where bitStateFits.
std::optional<MatchResult> searchBitState(const Program& program, std::string_view subject,
                                          const LiteralPrefilter* prefilter);

}  // namespace patterns
