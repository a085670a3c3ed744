// The pattern facility: Perl-family regular expressions over UTF-8, matched in time linear in the
// subject, with the leftmost match and the captures that a backtracking matcher would give.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace patterns {

struct Program;

// A compiled pattern. Immutable; copies share the program and may be searched from any thread.
class Pattern {
 public:
  explicit Pattern(std::shared_ptr<const Program> program) : program_(std::move(program)) {}
  const Program& program() const { return *program_; }
  // Number of capturing groups, not counting group 0.
  std::size_t groupCount() const;

 private:
  std::shared_ptr<const Program> program_;
};

// The stretch of the subject that one group took; a group that took no part has matched false.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool matched = false;
};

struct MatchResult {
  std::vector<Span> groups;  // groups[0] is the whole match
  // The text a group took, byte for byte as in the subject; empty for a group that took no part.
  std::string_view capture(std::string_view subject, std::size_t group) const;
};

// Compiles a pattern text with a flags text ("i": case-insensitive). Raises PatternError with the
// fault's message, a line feed and the location line "Pattern with error: `...` <--HERE-- `...`".
Pattern compilePattern(std::string_view pattern, std::string_view flags);

// The first match in subject, or none. Raises MalformedTextError when the search decodes a malformed
// sequence.
std::optional<MatchResult> findFirst(const Pattern& pattern, std::string_view subject);

}  // namespace patterns
