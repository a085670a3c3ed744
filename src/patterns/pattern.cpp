// compilePattern and findFirst: parse, compile, and choose a matcher. Every matcher gives the same
// answer and the same failures; the choice is about speed alone. Short subjects (paths) go to the
// bounded backtracker, whose visited set is small for them; everything else to the Pike VM. Both are
// handed the pattern's literal prefilter when it has one.
#include "patterns/pattern.h"

#include "patterns/engines.h"
#include "patterns/program.h"
#include "patterns/syntax.h"

namespace patterns {

std::size_t Pattern::groupCount() const {
  return static_cast<std::size_t>(program_->groupCount);
}

std::string_view MatchResult::capture(std::string_view subject, std::size_t group) const {
  const Span& span = groups.at(group);
  if (!span.matched) return {};
  return subject.substr(span.begin, span.end - span.begin);
}

Pattern compilePattern(std::string_view pattern, std::string_view flags) {
  const Syntax syntax = parsePattern(pattern, flags);
  return Pattern(compileProgram(syntax));
}

std::optional<MatchResult> findFirst(const Pattern& pattern, std::string_view subject) {
  const Program& program = pattern.program();
  if (bitStateFits(program, subject.size())) {
    return searchBitState(program, subject, program.prefilter.get());
  }
  return searchPikeVm(program, subject, program.prefilter.get());
}

std::optional<MatchResult> findFirst(const Pattern& pattern, std::string_view subject,
                                     MatcherMemory& memory) {
  const Program& program = pattern.program();
  if (bitStateFits(program, subject.size())) {
    return searchBitState(program, subject, program.prefilter.get(), &memory);
  }
  return searchPikeVm(program, subject, program.prefilter.get(), &memory);
}

}  // namespace patterns
