// Pattern compile and findFirst on (pattern, subject) pairs, held against the test-only backtracker.
//
// Input: one byte of flags (bit 0: "i"), the pattern, a NUL, the subject. A pattern that does not compile
// must fail with its location line, and parsing it alone must fail alike. A pattern that compiles must
// give, on every subject where the backtracker finishes within its budget, the backtracker's answer:
// the same match start, the same captures. On malformed text the search may pass over bytes that the
// backtracker reads, so there the answers are compared where the backtracker found a match before any
// malformed byte, and otherwise the engine's two matchers are held against each other.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "failure.h"
#include "patterns/engines.h"
#include "patterns/pattern.h"
#include "patterns/syntax.h"
#include "patterns/testing/backtracker.h"
#include "patterns/testing/matcher_variants.h"
#include "text/utf8.h"

namespace {

using patterns::testing_support::describe;
using patterns::testing_support::outcome;
using patterns::testing_support::ReferenceMatcher;

constexpr std::size_t kStepBudget = 200000;

[[noreturn]] void fail(const char* what, std::string_view pattern, std::string_view subject,
                       const std::string& got, const std::string& expected) {
  std::fprintf(stderr, "pattern: %s\n  pattern %.*s\n  subject %.*s\n  got      %s\n  expected %s\n", what,
               static_cast<int>(pattern.size()), pattern.data(), static_cast<int>(subject.size()),
               subject.data(), got.c_str(), expected.c_str());
  std::abort();
}

// The message ends with "\nPattern with error: `HEAD` <--HERE-- `TAIL`", where HEAD and TAIL, put together,
// are the pattern.
bool endsWithLocationLine(std::string_view message, std::string_view pattern) {
  constexpr std::string_view kLine = "\nPattern with error: `";
  constexpr std::string_view kMarker = "` <--HERE-- `";
  if (!message.ends_with('`')) return false;
  message.remove_suffix(1);
  for (std::size_t cut = 0; cut <= pattern.size(); ++cut) {
    std::string_view rest = message;
    const std::string_view head = pattern.substr(0, cut);
    const std::string_view tail = pattern.substr(cut);
    if (!rest.ends_with(tail)) continue;
    rest.remove_suffix(tail.size());
    if (!rest.ends_with(kMarker)) continue;
    rest.remove_suffix(kMarker.size());
    if (!rest.ends_with(head)) continue;
    rest.remove_suffix(head.size());
    if (rest.ends_with(kLine)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view flags = (data[0] & 1) != 0 ? "i" : "";
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t cut = rest.find('\0');
  const std::string_view pattern = rest.substr(0, cut);
  const std::string_view subject = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);

  std::optional<patterns::Pattern> compiled;
  std::string compileFailure;
  try {
    compiled = patterns::compilePattern(pattern, flags);
  } catch (const sqlxref::PatternError& failure) {
    compileFailure = failure.message();
  }
  if (!compiled) {
    if (!endsWithLocationLine(compileFailure, pattern)) {
      fail("compile failure without its location line", pattern, subject, compileFailure, "");
    }
    const std::string parsed = outcome([&] {
      patterns::parsePattern(pattern, flags);
      return std::string("parsed");
    });
    if (parsed != compileFailure)
      fail("parse and compile fail differently", pattern, subject, parsed, compileFailure);
    return 0;
  }

  const patterns::Syntax syntax = patterns::parsePattern(pattern, flags);
  std::string expected;
  bool reference = false;  // the backtracker found a match without failing
  try {
    const auto match = ReferenceMatcher(syntax, subject, kStepBudget).search();
    expected = describe(match, subject);
    reference = match.has_value();
  } catch (const ReferenceMatcher::GaveUp&) {
    // Beyond the budget there is nothing to compare with; findFirst must still end without a crash.
    outcome([&] { return describe(patterns::findFirst(*compiled, subject), subject); });
    return 0;
  } catch (const sqlxref::Failure& failure) {
    expected = failure.message();
  }

  const std::string got = outcome([&] { return describe(patterns::findFirst(*compiled, subject), subject); });
  if (text::isValidUtf8(subject) || reference) {
    if (got != expected) fail("findFirst differs from the backtracker", pattern, subject, got, expected);
    return 0;
  }
  // The backtracker reads every character before a match's start, so on malformed text it fails where
  // a search that skips (an anchored one, or one led by its prefilter) rightly passes by. There the two
  // matchers of the engine must still agree, with and without the prefilter.
  const patterns::Program& program = compiled->program();
  const patterns::LiteralPrefilter* const prefilters[] = {program.prefilter.get(), nullptr};
  for (const patterns::LiteralPrefilter* prefilter : prefilters) {
    const std::string vm =
        outcome([&] { return describe(patterns::searchPikeVm(program, subject, prefilter), subject); });
    if (!patterns::bitStateFits(program, subject.size())) continue;
    const std::string bitState =
        outcome([&] { return describe(patterns::searchBitState(program, subject, prefilter), subject); });
    if (vm != bitState)
      fail("VM and bounded backtracker differ on malformed text", pattern, subject, bitState, vm);
  }
  return 0;
}
